// draw_vector_object of a 200 x 100 filled rectangle with a blurred shadow (blur 8)
// moving across a 640 x 480 surface: with the element's blurred raster kept from one
// drawing to the next, and with it dropped before every drawing, in the same run.
//
//   bench_server_figure_effects [rounds]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/rate.h"
#include "server/render/server_palette.h"
#include "server/vector/figure_effects.h"
#include "server/vector/figure_render.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/render_caches.h"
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

qe::figure_style style(qe::gbox_element_box* box) {
  qe::figure_style s{};
  s.flags = qe::kStyleFill | qe::kStyleShadow;
  s.fill.index = 12, s.pen.index = s.text.index = 254, s.pen_width = 256;
  s.zoom_x_num = s.zoom_x_den = s.zoom_y_num = s.zoom_y_den = 1;
  s.view_zoom_num = s.view_zoom_den = s.stretch_num = s.stretch_den = 1;
  s.effects[0].kind = qe::kEffectShadow;
  s.effects[0].distance = 6 * 256;
  s.effects[0].angle = 45000;
  s.effects[0].transparency = 100;
  s.effects[0].colour = 0;
  s.effects[0].blur = 8;
  s.element_boxes = box, s.element_index = 0;
  s.draw_flags = qe::kDrawElementBox;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
  qe::reset_server_palette(32);
  qe::make_blend_table();
  Surface target(640, 480);
  qe::gbox_element_box box{};
  auto draw = [&](int i, bool keep) {
    if (!keep) {
      qe::free_element_raster(box.rasters[0]);
      box.rasters[0] = nullptr;
    }
    const int32_t x = 20 + (i * 3) % 400, y = 20 + (i * 2) % 340;
    qe::path_point p[4] = {{x * 256, y * 256}, {(x + 200) * 256, y * 256}, {(x + 200) * 256, (y + 100) * 256},
                           {x * 256, (y + 100) * 256}};
    qe::figure_style s = style(&box);
    qe::draw_vector_object(&target.d, p, 4, qe::kKindPath, &s);
  };
  const int64_t blurs0 = qe::figure_effect_blurs;
  const double kept = per_second(rounds, [&](int i) { draw(i, true); });
  const int64_t blurs1 = qe::figure_effect_blurs;
  const double dropped = per_second(rounds, [&](int i) { draw(i, false); });
  const int64_t blurs2 = qe::figure_effect_blurs;
  qe::free_element_raster(box.rasters[0]);
  std::printf("200x100 figure, shadow blur 8, moving: %.0f/s with the raster kept (%lld blurs), "
              "%.0f/s with it dropped each time (%lld blurs)\n",
              kept, static_cast<long long>(blurs1 - blurs0), dropped, static_cast<long long>(blurs2 - blurs1));
  return 0;
}
