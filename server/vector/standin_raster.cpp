#include "server/vector/standin_raster.h"

#include <algorithm>

namespace qe {

int32_t current_font_height = 12;
int32_t text_background_colour = -1;
ScreenState screen_state;
LineCall line_calls[kLineCallLog];
int line_call_count = 0;

namespace {
void log_call(const LineCall& c) {
  if (line_call_count < kLineCallLog) line_calls[line_call_count++] = c;
}
}  // namespace

int surface_line(display_rec*, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  log_call({0, x0, y0, x1, y1, 0, 0, {}});
  return 0;
}

int surface_wide_line(display_rec*, int32_t, int32_t, int32_t, int32_t) { return 1; }

int surface_polyline(display_rec*, path_point* points, int32_t count, uint32_t flags) {
  LineCall c{1, 0, 0, 0, 0, count, flags, {}};
  if (points) std::copy_n(points, std::clamp(count, 0, 8), c.points);
  log_call(c);
  return 0;
}

int surface_ellipse(display_rec*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return 0;
}

int surface_put_image(display_rec*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                      int32_t, const uint8_t*, const uint8_t*) {
  return 0;
}

void extend_bounding_box(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!d || !d->changed_box) return;
  bounding_box& b = *d->changed_box;
  b.x0 = std::min({b.x0, x0, x1});
  b.x1 = std::max({b.x1, x0, x1});
  b.y0 = std::min({b.y0, y0, y1});
  b.y1 = std::max({b.y1, y0, y1});
}

}  // namespace qe
