#include "server/vector/gbox/refresh_areas.h"

#include <algorithm>
#include <cstring>

#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/background_picture.h"
#include "server/vector/gbox/gbox_grid.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/span.h"

namespace qe {
namespace {

void clear_one(display_rec* d, const obj_rec* object, gbox_rec* box, const int32_t* c, int32_t colour) {
  int32_t x0 = std::max(c[0], 0), x1 = std::min(c[1], d->width - 1);
  int32_t y0 = std::max(c[2], 0), y1 = std::min(c[3], d->height - 1);
  if (d->clip_on) {
    x0 = std::max(x0, d->clip_x0), x1 = std::min(x1, d->clip_x1);
    y0 = std::max(y0, d->clip_y0), y1 = std::min(y1, d->clip_y1);
  }
  if (x0 > x1 || y0 > y1) return;
  const int32_t bytes = std::max(d->bits_per_pixel / 8, 1);
  for (int32_t y = y0; y <= y1; ++y) {
    if (colour == kClearToZero)
      std::memset(d->pixels + d->rows[y] + int64_t(x0) * bytes, 0, size_t(x1 - x0 + 1) * size_t(bytes));
    else
      surface_span(d, y, x0, uint8_t(colour), x1 - x0 + 1);
  }
  // The box's picture and grid come back under the cleared part only.
  const int32_t grid = box ? box->stored[kGboxGrid] : 0;
  const bool with_grid = grid && !(grid & kGridNotOnRefresh) && !gbox_pixel_zoom(box);
  if (!box || (!box->picture && !with_grid)) return;
  // The snapshot under the raster holds them already.
  if (box->accel_snapshot && d->pixels == box->raster_cache) return;
  const display_rec kept = *d;
  d->clip_on = 1, d->clip_x0 = x0, d->clip_x1 = x1, d->clip_y0 = y0, d->clip_y1 = y1;
  (void)draw_gbox_background(d, box, colour, 0, 0);
  if (with_grid) draw_gbox_grid(d, object, 0, 0);
  d->clip_on = kept.clip_on, d->clip_x0 = kept.clip_x0, d->clip_x1 = kept.clip_x1;
  d->clip_y0 = kept.clip_y0, d->clip_y1 = kept.clip_y1;
}

}  // namespace

void clear_refresh_areas(display_rec* d, const obj_rec* object, int32_t colour, const figure_style* vs) {
  if (!d || !d->pixels || !d->rows || !vs) return;
  gbox_rec* box = object ? gbox_of_object(object) : nullptr;
  if (vs->clip_rects && vs->clip_count > 0) {
    for (int32_t i = 0; i < vs->clip_count; ++i) clear_one(d, object, box, vs->clip_rects + 4 * i, colour);
  } else if (vs->clip_bounds[0] <= vs->clip_bounds[1]) {
    clear_one(d, object, box, vs->clip_bounds, colour);
  }
}

}  // namespace qe
