#include "server/vector/gbox/clip_lists.h"

#include <algorithm>

#include "server/core/memory.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/standin_raster.h"

namespace qe {
namespace {

// Corner rectangles: x0, x1, y0, y1, inclusive.
bool touches(const int32_t* a, const int32_t* b) {
  return a[0] <= b[1] && b[0] <= a[1] && a[2] <= b[3] && b[2] <= a[3];
}

void clamp_to(int32_t* bounds, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  bounds[0] = std::max(bounds[0], x0), bounds[1] = std::min(bounds[1], x1);
  bounds[2] = std::max(bounds[2], y0), bounds[3] = std::min(bounds[3], y1);
}

}  // namespace

void set_render_clip_rects(figure_style* vs, const QeRect* rects, int32_t n, int32_t dx, int32_t dy) {
  if (!vs) return;
  mem_free(vs->clip_rects);
  vs->clip_rects = nullptr;
  vs->clip_count = 0;
  vs->clip_bounds[0] = vs->clip_bounds[2] = kEmptyLow;
  vs->clip_bounds[1] = vs->clip_bounds[3] = kEmptyHigh;
  if (!rects || n <= 0) return;
  vs->clip_rects = static_cast<int32_t*>(mem_alloc(static_cast<long>(n) * 4 * static_cast<long>(sizeof(int32_t))));
  if (!vs->clip_rects) return;
  vs->clip_count = n;
  for (int32_t i = 0; i < n; ++i) {
    int32_t* c = vs->clip_rects + 4 * i;
    const QeRect& r = rects[i];
    c[0] = dx + r.x, c[1] = dx + r.x + r.w - 1, c[2] = dy + r.y, c[3] = dy + r.y + r.h - 1;
    vs->clip_bounds[0] = std::min(vs->clip_bounds[0], c[0]), vs->clip_bounds[1] = std::max(vs->clip_bounds[1], c[1]);
    vs->clip_bounds[2] = std::min(vs->clip_bounds[2], c[2]), vs->clip_bounds[3] = std::max(vs->clip_bounds[3], c[3]);
  }
}

bool element_in_clip(const figure_style* vs, const gbox_rec* box, int32_t index) {
  if (!vs || !box || !box->element_boxes || index < 0 || index >= box->element_box_count) return true;
  const gbox_element_box& e = box->element_boxes[index];
  if (e.x1 == 0 && e.y1 == 0) return true;
  const int32_t b[4] = {e.x0, e.x1, e.y0, e.y1};
  if (!touches(b, vs->clip_bounds)) return false;
  for (int32_t i = 0; vs->clip_rects && i < vs->clip_count; ++i)
    if (touches(b, vs->clip_rects + 4 * i)) return true;
  return false;
}

void clip_render_bounds(const display_rec* surface, figure_style* vs) {
  if (!vs || !surface) return;
  if (surface->clip_on) clamp_to(vs->clip_bounds, surface->clip_x0, surface->clip_x1, surface->clip_y0, surface->clip_y1);
  else clamp_to(vs->clip_bounds, 0, surface->width - 1, 0, surface->height - 1);
  if (vs->clip_count == 1 && vs->clip_rects) {
    const int32_t* c = vs->clip_rects;
    clamp_to(vs->clip_bounds, c[0], c[1], c[2], c[3]);
  }
}

}  // namespace qe
