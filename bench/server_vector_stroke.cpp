// stroke_outline of a 100-point polyline 5 pixels wide with round joins beside
// fill_polygon of that outline, and blur_mask of a 512 x 512 mask with a 9 x 9
// window beside a memcpy of the same bytes, in the same run.
//
//   bench_server_vector_stroke [rounds]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/rate.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/server_palette.h"
#include "server/vector/masks/shadow_masks.h"
#include "server/vector/polygon.h"
#include "server/vector/stroke/line_style.h"
#include "server/vector/stroke/stroke_outline.h"
#include "server/vector/surface.h"
#include "server/win32/display_open.h"

namespace {

using qe::bench::per_second;

struct Surface {
  qe::display_rec d{};
  std::vector<uint8_t> pixels;
  Surface(int32_t bits, int32_t w, int32_t h) {
    d.bits_per_pixel = bits, d.width = w, d.height = h, d.bytes_per_line = w * bits / 8;
    d.clip_on = 1, d.row_mode = 1;
    pixels.assign(size_t(d.bytes_per_line) * size_t(h), 0);
    qe::surface_set_depth(pixels.data(), qe::kRowsTopDown, &d);
  }
  ~Surface() { qe::surface_free_bits(&d); }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  qe::reset_server_palette(32);
  qe::make_blend_table();
  qe::set_state_flag(208);
  std::vector<qe::path_point> line;
  for (int32_t i = 0; i < 100; ++i) line.push_back({i * 2560, (i % 2) * 5120 + (i % 7) * 512});
  Surface target(32, 1024, 64);
  target.d.line_style = int32_t(qe::kJoinRound);
  int32_t a = 0, b = 0;
  const double strokes = per_second(rounds, [&](int) {
    qe::mem_free(qe::stroke_outline(&target.d, line.data(), 100, nullptr, &a, &b, 0, nullptr, nullptr, 5 * 256));
  });
  qe::path_point* outline = qe::stroke_outline(&target.d, line.data(), 100, nullptr, &a, &b, 0, nullptr, nullptr, 5 * 256);
  const double fills = per_second(rounds, [&](int) {
    qe::fill_polygon(&target.d, outline, a + b, 9, qe::kFillSubPixel, nullptr, 0);
  });
  qe::mem_free(outline);
  std::printf("stroke_outline  %9.0f outlines/s (%d points)\nfill_polygon    %9.0f fills/s\n", strokes, a + b, fills);

  Surface mask(8, 512, 512), copy(8, 512, 512);
  for (size_t i = 0; i < mask.pixels.size(); ++i) mask.pixels[i] = uint8_t(i * 31 >> 4);
  const int blurs = rounds / 20 + 1;
  int32_t ox, oy;
  const double mpix = 512.0 * 512 / 1e6;
  const double blur = per_second(blurs, [&](int) { qe::blur_mask(&mask.d, 9, 9, &ox, &oy); }) * mpix;
  const double mem = per_second(blurs, [&](int) {
    std::memcpy(copy.pixels.data(), mask.pixels.data(), mask.pixels.size());
  }) * mpix;
  std::printf("blur_mask 9x9   %9.1f Mpixel/s\nmemcpy          %9.1f Mpixel/s\n", blur, mem);
  return copy.pixels[7] == mask.pixels[7] ? 0 : 1;
}
