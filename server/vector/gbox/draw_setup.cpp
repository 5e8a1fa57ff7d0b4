// The drawing state of one drawing call of a graphic box.
#include "server/vector/gbox/draw_setup.h"

#include <algorithm>
#include <limits>

#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/render/draw_state.h"


namespace qe {

int32_t display_scale = 1;

namespace {
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

double ratio(int32_t num, int32_t den) { return static_cast<double>(num) / (den ? den : 1); }
}  // namespace

void set_zoom_factors(figure_style* vs) {
  vs->scale_x = ratio(vs->zoom_x_num, vs->zoom_x_den);
  vs->scale_y = ratio(vs->zoom_y_num, vs->zoom_y_den);
  vs->scale_x_256 = vs->scale_x / 256;
  // A huge scale would make the limit 0 and clamp every coordinate; the cast saturates first.
  const double whole = std::min(vs->scale_x, static_cast<double>(kMax));
  vs->coord_limit = whole >= 1 ? kMax / static_cast<int32_t>(whole) : kMax;
}

void scale_int_array(int32_t* values, int32_t n) {
  const int64_t f = display_scale;
  for (int32_t i = 0; values && i < n; ++i)
    values[i] = static_cast<int32_t>(std::clamp<int64_t>(values[i] * f, kMin, kMax));
}

void gbox_set_draw_clip(display_rec* d, const gbox_rec* box, int32_t entry, int32_t redraw, int32_t count,
                        int32_t partial, int32_t incremental, int32_t name_mode, const QeRect* rect) {
  if (!d) return;
  if (redraw && count > 0 && !partial && !incremental) {
    d->clip_on = 1;
    if (name_mode && box && entry >= 0 && entry < box->entry_count && box->entries) {
      const int32_t* b = box->entries[entry].bounds;  // x0, x1, y0, y1
      d->clip_x0 = b[0], d->clip_x1 = b[1], d->clip_y0 = b[2], d->clip_y1 = b[3];
    } else {
      d->clip_x0 = 0, d->clip_y0 = 0, d->clip_x1 = d->width - 1, d->clip_y1 = d->height - 1;
    }
  }
  if (name_mode && rect && box) {
    const int64_t x = int64_t{rect->x} + box->view_offset[0], y = int64_t{rect->y} + box->view_offset[1];
    d->clip_on = 1;
    d->clip_x0 = static_cast<int32_t>(std::clamp<int64_t>(x, -1, kMax));
    d->clip_y0 = static_cast<int32_t>(std::clamp<int64_t>(y, -1, kMax));
    d->clip_x1 = static_cast<int32_t>(std::clamp<int64_t>(x + rect->w - 1, -1, kMax));
    d->clip_y1 = static_cast<int32_t>(std::clamp<int64_t>(y + rect->h - 1, -1, kMax));
  }
  d->clip_x0 = std::max(d->clip_x0, 0), d->clip_y0 = std::max(d->clip_y0, 0);
  d->clip_x1 = std::min(d->clip_x1, d->width - 1), d->clip_y1 = std::min(d->clip_y1, d->height - 1);
}

void set_gbox_draw_origin(obj_rec* object, figure_style* vs, int32_t x, int32_t y) {
  const gbox_rec* box = gbox_of_object(object);
  vs->view_origin[0] = vs->view_origin[1] = 0;
  if (box) {
    const int32_t* whole = box->stored + kGboxWholeRect;
    const int32_t* view = box->stored + kGboxViewRect;
    const int32_t* from = whole;
    if ((box->stored[kGboxViewType] & 0xff) == kViewFixedPixelSize)
      from = box->zoom_offset;
    else if (view[2] == whole[2] && view[3] == whole[3])
      from = view;
    // A target bitmap holds the view, or a fixed-pixel-size view's whole picture.
    if (vector_target) from = (box->stored[kGboxViewType] & 0xff) == kViewFixedPixelSize ? whole : view;
    vs->view_origin[0] = from[0], vs->view_origin[1] = from[1];
  }
  vs->object_offset[0] = vs->object_offset[1] = 0;
  if (const obj_rec* window = object ? tree_head(object) : nullptr) {
    vs->object_offset[0] = x - window->x - object->x;
    vs->object_offset[1] = y - window->y - window->height - object->y + 1;
  }
  if (vector_target) x = y = 0;
  const int32_t unit = (vs->mode_flags & kModeWholePixels) ? 1 : 256;
  vs->draw_origin[0] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} * unit, kMin, kMax));
  vs->draw_origin[1] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} * unit, kMin, kMax));
}

void set_gradient_transform(const group_transform* g, figure_style* vs) {
  if (!g) {
    vs->transform_flags &= ~kTransformGroup;
    std::fill_n(vs->group_offset, 2, 0), std::fill_n(vs->group_centre, 2, 0);
    vs->group_angle = 0;
    vs->group_scale[0] = vs->group_scale[1] = 0;
    return;
  }
  vs->transform_flags |= kTransformGroup;
  vs->group_offset[0] = g->fx, vs->group_offset[1] = g->fy;
  vs->group_centre[0] = g->fcentre_x, vs->group_centre[1] = g->fcentre_y;
  vs->group_angle = g->fangle;
  vs->group_scale[0] = g->scale_x, vs->group_scale[1] = g->scale_y;
}

}  // namespace qe
