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

bool strictly_overlap(const QeRect& a, const QeRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

QeRect united(const QeRect& a, const QeRect& b) {
  const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

bool append(gbox_rec* box, const QeRect& r) {
  const long size = static_cast<long>(sizeof(QeRect));
  auto* grown = static_cast<QeRect*>(
      mem_realloc(box->refresh_rects, box->refresh_count * size, (box->refresh_count + 1) * size));
  if (!grown) return false;
  box->refresh_rects = grown;
  box->refresh_rects[box->refresh_count++] = r;
  return true;
}

void merge_or_append(gbox_rec* box, const QeRect& r) {
  for (int32_t i = 0; i < box->refresh_count; ++i) {
    if (!strictly_overlap(box->refresh_rects[i], r)) continue;
    box->refresh_rects[i] = united(box->refresh_rects[i], r);
    return;
  }
  append(box, r);
}

// Stores what of `r` the list does not cover yet.
void add_uncovered(gbox_rec* box, QeRect r, int32_t existing, int32_t from = 0) {
  for (int32_t i = from; i < existing; ++i) {
    QeRect second{};
    const int cut = rect_subtract(box->refresh_rects[i], &r, &second);
    if (cut == 1) return;
    if (cut == 3) add_uncovered(box, second, existing, i + 1);
  }
  append(box, r);
}

void compact(gbox_rec* box) {
  if (box->refresh_count > 1) box->refresh_rects = compact_rects(box->refresh_rects, &box->refresh_count);
}

}  // namespace

void gbox_add_refresh_rects(gbox_rec* box, const int32_t* const* rects, int32_t n) {
  if (!box || !rects) return;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* c = rects[i];
    if (c && c[2] >= c[0] && c[3] >= c[1]) merge_or_append(box, {c[0], c[1], c[2] - c[0] + 1, c[3] - c[1] + 1});
  }
  compact(box);
}

void gbox_add_entry_rects(gbox_rec* box, int32_t entry) {
  if (!box || entry < 0 || entry >= box->entry_count) return;
  const gbox_name_entry& e = box->entries[entry];
  const int32_t before = box->refresh_count, v = box->view_offset[1];
  if (e.sub_rects && e.sub_count > 0) {
    for (int32_t i = 0; i < e.sub_count; ++i) {
      const int32_t* c = e.sub_rects + 4 * i;
      add_uncovered(box, {c[0], c[1] - v, c[2] - c[0] + 1, c[3] - c[1] + 1 + v}, box->refresh_count);
    }
  } else if (e.bounds[0] != kEmptyLow && e.bounds[1] >= e.bounds[0]) {
    merge_or_append(box, {e.bounds[0], e.bounds[2], e.bounds[1] - e.bounds[0] + 1, e.bounds[3] - e.bounds[2] + 1});
  } else if (box->element_boxes && e.element_index >= 0 && e.element_index < box->element_box_count) {
    const gbox_element_box& b = box->element_boxes[e.element_index];
    if (b.x1 >= b.x0 && b.y1 >= b.y0 && (b.x1 || b.y1))
      merge_or_append(box, {b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1});
  }
  if (box->refresh_count != before) compact(box);
}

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
