#include "server/vector/standin_raster.h"

#include <algorithm>

#include "server/render/server_palette.h"
#include "server/win32/display_open.h"

namespace qe {

int32_t current_font_height = 12;
int32_t text_background_colour = -1;
ScreenTarget screen_target;
DcLine dc_lines[kDcLineLog];
int dc_line_count = 0;

path_point* flatten_curves(path_point* points, int32_t count, int, uint32_t, int32_t* count_out) {
  if (count_out) *count_out = count;
  return points;
}

void dc_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (dc_line_count >= kDcLineLog) return;
  DcLine& l = dc_lines[dc_line_count++];
  l = {x0, y0, x1, y1, {}};
  std::copy_n(server_palette().entries[0].begin(), 4, l.palette0);
}


int32_t gradient_flags = 0;
int32_t gradient_second_colour = 0;
void gradient_fill(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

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
