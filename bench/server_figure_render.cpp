// draw_vector_object of a 64-point filled and outlined path and of a 200 x 120 ellipse at
// moving places, with the caches hit and with the caches cleared before every figure,
// beside fill_polygon of the same path, in the same run.
//
//   bench_server_figure_render [rounds]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/rate.h"
#include "server/objects/lookup.h"
#include "server/render/server_palette.h"
#include "server/vector/figure_render.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/polygon.h"
#include "server/vector/surface.h"
#include "server/win32/display_open.h"

namespace {

using qe::bench::per_second;

struct Surface {
  qe::display_rec d{};
  std::vector<uint8_t> pixels;
  Surface(int32_t w, int32_t h) {
    d.bits_per_pixel = 32, d.width = w, d.height = h, d.bytes_per_line = w * 4;
    d.clip_on = 1, d.row_mode = 1;
    pixels.assign(size_t(d.bytes_per_line) * size_t(h), 0);
    qe::surface_set_depth(pixels.data(), qe::kRowsTopDown, &d);
  }
  ~Surface() { qe::surface_free_bits(&d); }
};

qe::figure_style style() {
  qe::figure_style s{};
  s.flags = qe::kStyleFill | qe::kStyleOutline;
  s.fill.index = 12, s.pen.index = 9, s.pen_width = 256;
  s.zoom_x_num = s.zoom_x_den = s.zoom_y_num = s.zoom_y_den = 1;
  s.view_zoom_num = s.view_zoom_den = s.stretch_num = s.stretch_den = 1;
  return s;
}

void clear_caches() {
  qe::cache_pair& p = qe::current_cache_pair;
  qe::free_block_cache(static_cast<qe::block_cache_entry*>(p.ellipse_cache), p.ellipse_count);
  qe::free_shape_cache(static_cast<qe::shape_cache_entry*>(p.shape_cache), p.shape_count);
  p = qe::cache_pair{};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
  qe::reset_server_palette(32);
  qe::make_blend_table();
  Surface target(640, 480);
  std::vector<qe::path_point> star;
  for (int32_t i = 0; i < 64; ++i) {
    const double a = i * 2 * M_PI / 64, r = (i % 2 ? 60.0 : 100.0) * 256;
    star.push_back({int32_t(120 * 256 + r * std::cos(a)), int32_t(120 * 256 + r * std::sin(a))});
  }
  auto moved = [&](int i) {
    std::vector<qe::path_point> p = star;
    for (qe::path_point& q : p) q.x += (i % 300) * 256, q.y += (i % 200) * 256;
    return p;
  };
  auto path = [&](int i) {
    std::vector<qe::path_point> p = moved(i);
    qe::figure_style s = style();
    qe::draw_vector_object(&target.d, p.data(), 64, qe::kKindPath, &s);
  };
  auto ellipse = [&](int i) {
    const int32_t x = (i % 300) * 256, y = (i % 200) * 256;
    qe::path_point p[3] = {{x, y}, {x + 200 * 256, y + 120 * 256}, {0, 0}};
    qe::figure_style s = style();
    qe::draw_vector_object(&target.d, p, 3, qe::kKindEllipse, &s);
  };
  const double paths = per_second(rounds, path);
  const double reference = per_second(rounds, [&](int i) {
    std::vector<qe::path_point> p = moved(i);
    p.back().subpath_flags |= qe::kSubpathEnd;
    qe::fill_polygon(&target.d, p.data(), 64, 12, qe::kFillSubPixel, nullptr, 0);
  });
  const double hits = per_second(rounds, ellipse);
  const double misses = per_second(rounds, [&](int i) {
    clear_caches();
    ellipse(i);
  });
  clear_caches();
  std::printf("64-point path, fill and outline  %9.0f figures/s\n", paths);
  std::printf("same path, fill_polygon alone    %9.0f fills/s\n", reference);
  std::printf("200 x 120 ellipse, cache hit     %9.0f figures/s\n", hits);
  std::printf("200 x 120 ellipse, cache cleared %9.0f figures/s\n", misses);
  return 0;
}
