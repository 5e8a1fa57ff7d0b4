#include "server/vector/gbox/gbox_grid.h"

#include <algorithm>

#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/forms/draw_env.h"
#include "server/objects/window_areas.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/vector/lines.h"
#include "server/vector/span.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"

namespace qe {
namespace {

struct Axis {
  int64_t view, num, den;
  // The pixel of picture coordinate v.
  int64_t at(int64_t v) const { return (v - view) * num / den; }
};

// The first line at or below `from`: `origin` moved by whole steps.
int64_t first_line(int64_t origin, int64_t from, int64_t step) {
  int64_t k = (from - origin) / step;
  if (origin + k * step > from) --k;
  return origin + k * step;
}

// Where the grid's lines go: a surface in its line style, or the window
// through its pen.
class GridPen {
 public:
  GridPen(display_rec* d, int32_t colour, int32_t style) : d_(d) {
    if (d_) {
      saved_colour_ = d_->color, saved_style_ = d_->line_style;
      d_->color = colour, d_->line_style = style;
      set_display_callbacks(d_);
    } else {
      saved_style_ = set_line_style(style);
      (void)set_colors(colour, colour);
    }
  }
  ~GridPen() {
    if (d_) {
      d_->color = saved_colour_, d_->line_style = saved_style_;
      set_display_callbacks(d_);
    } else {
      (void)set_line_style(saved_style_);
    }
  }
  GridPen(const GridPen&) = delete;
  GridPen& operator=(const GridPen&) = delete;
  // Both ends drawn.
  void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    const int32_t ex = x1 + (x1 > x0 ? 1 : 0), ey = y1 + (y1 > y0 || x1 == x0 ? 1 : 0);
    if (d_) surface_line(d_, x0, y0, ex, ey);
    else dc_line(x0, y0, ex, ey);
  }

 private:
  display_rec* d_;
  int32_t saved_colour_ = 0, saved_style_ = 0;
};

// Lines stay within the surface and its clip, or the box's work area on the window.
bool bounds_of(const display_rec* d, const obj_rec* object, int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1) {
  if (!d) {
    area_rec a;
    const DrawingState& ds = drawing_state();
    if (calc_obj_work_area(const_cast<obj_rec*>(object), &a, ds.origin_x, ds.origin_y) < 0) return false;
    const QeRect& w = a.rect[kAreaClient];
    *x0 = w.x, *x1 = w.x + w.w - 1, *y0 = w.y, *y1 = w.y + w.h - 1;
    return *x0 <= *x1 && *y0 <= *y1;
  }
  *x0 = 0, *x1 = d->width - 1, *y0 = 0, *y1 = d->height - 1;
  if (d->clip_on) {
    *x0 = std::max(*x0, d->clip_x0), *x1 = std::min(*x1, d->clip_x1);
    *y0 = std::max(*y0, d->clip_y0), *y1 = std::min(*y1, d->clip_y1);
  }
  return *x0 <= *x1 && *y0 <= *y1;
}

}  // namespace

void draw_gbox_grid(display_rec* d, const obj_rec* object, int32_t dx, int32_t dy) {
  const gbox_rec* box = gbox_of_object(object);
  if ((d && (!d->pixels || !d->rows)) || !box) return;
  const int32_t* g = box->stored + kGboxGrid;
  const int32_t flags = g[0], colour = g[1], style = g[2], step_x = g[5], step_y = g[6];
  if (!flags || step_x <= 0 || step_y <= 0) return;
  int32_t xn = 1, xd = 1, yn = 1, yd = 1;
  gbox_zoom_pairs(box, &xn, &xd, &yn, &yd);
  if (xn < 1 || xd < 1 || yn < 1 || yd < 1) return;
  const int32_t* view = box->stored + kGboxViewRect;
  const int32_t* whole = box->stored + kGboxWholeRect;
  const Axis ax{view[0], xn, xd}, ay{view[1], yn, yd};
  int32_t x0, x1, y0, y1;
  if (!bounds_of(d, object, &x0, &x1, &y0, &y1)) return;
  const GridPen pen(d, colour, style);
  if (flags & kGridHorizontal) {
    for (int64_t y = first_line(g[4], view[1], step_y); y <= int64_t(whole[1]) + whole[3]; y += step_y) {
      const int64_t row = ay.at(y) + dy;
      if (row > y1) break;
      if (row >= y0) pen.line(x0, int32_t(row), x1, int32_t(row));
    }
  }
  if ((flags & kGridVertical) && !(flags & kGridNoVertical)) {
    int64_t start = first_line(g[3], view[0], step_x);
    if (flags & kGridFromViewEdge) {
      // From the view's left edge: the edge value moved down by whole steps to 0 or below.
      const int64_t edge = (flags & kGridFromWidth) ? whole[2] : (flags & kGridFromHalfWidth) ? whole[2] / 2 : 0;
      start = view[0] + first_line(edge, 0, step_x);
    }
    for (int64_t x = start; x <= int64_t(whole[0]) + whole[2]; x += step_x) {
      const int64_t column = ax.at(x) + dx;
      if (column > x1) break;
      if (column >= x0) pen.line(int32_t(column), y0, int32_t(column), y1);
    }
  }
}

}  // namespace qe
