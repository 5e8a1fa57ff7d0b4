// The bitmap editor's flood fill of a 1000 x 1000 24-bit area beside
// surface_fill_rect of the same area in the same run. Mpixel/s.
//
//   bench_server_flood_fill [rounds]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/rate.h"
#include "server/render/flood_fill.h"
#include "server/render/server_palette.h"
#include "server/vector/span.h"
#include "server/vector/surface.h"

namespace {

constexpr int32_t kSide = 1000;

struct Surface24 {
  qe::display_rec d{};
  std::vector<uint8_t> pixels;
  Surface24() {
    d.bits_per_pixel = 24;
    d.bytes_per_line = kSide * 3;
    d.width = d.height = kSide;
    d.row_mode = 1, d.clip_on = 1;
    d.clip_x1 = kSide - 1, d.clip_y1 = kSide - 1;
    pixels.assign(size_t(kSide) * kSide * 3, 0);
    qe::surface_set_depth(pixels.data(), qe::kRowsTopDown, &d);
  }
  ~Surface24() { qe::surface_free_bits(&d); }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  qe::reset_server_palette(24);
  Surface24 s;
  // Two colours in turn, so that every fill finds the whole area to change.
  const int32_t colours[2] = {int32_t(0x10203000), int32_t(0x40506000)};
  const double fills = qe::bench::per_second(rounds, [&](int i) { qe::flood_fill(&s.d, 500, 500, colours[i % 2]); });
  const double rects = qe::bench::per_second(rounds, [&](int i) {
    (void)qe::surface_fill_rect(&s.d, 0, 0, kSide, kSide, uint32_t(colours[i % 2]));
  });
  const double mpix = double(kSide) * kSide / 1e6;
  std::printf("1000x1000 24-bit: flood_fill %.1f Mpixel/s, surface_fill_rect %.1f Mpixel/s\n", fills * mpix,
              rects * mpix);
  return 0;
}
