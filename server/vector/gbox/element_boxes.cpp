// The per-element pixel boxes of a box's drawing pass.
#include "server/vector/gbox/element_boxes.h"

#include <algorithm>

#include "server/core/memory.h"
#include "server/vector/gbox/clip_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe {

void reset_element_boxes(obj_rec* object, int32_t first, int32_t count, figure_style* vs) {
  gbox_rec* box = gbox_of_object(object);
  vs->flags &= ~kStyleAccelerated;
  if (vs->accel_object && vs->accel_object == object) {
    vs->flags |= kStyleAccelerated;
    return;
  }
  if (box) {
    const int32_t have = box->element_box_count;
    if (box->element_boxes && (first > 0 || count < have)) {
      const int32_t from = std::clamp(first, 0, have);
      const int32_t to = static_cast<int32_t>(std::clamp<int64_t>(int64_t{first} + std::max(count, 0), from, have));
      for (int32_t i = from; i < to; ++i) {
        gbox_element_box& b = box->element_boxes[i];
        free_element_raster(b.rasters[0]);
        free_element_raster(b.rasters[1]);
        b = gbox_element_box{};
      }
    } else {
      free_element_boxes(box->element_boxes, have);
      box->element_boxes = nullptr;
      box->element_box_count = 0;
    }
    int32_t elements = 0;
    gbox_element_array(box, &elements);
    if (!box->element_boxes && elements > 0) {
      box->element_boxes =
          static_cast<gbox_element_box*>(mem_alloc(static_cast<long>(elements) * long{sizeof(gbox_element_box)}));
      box->element_box_count = box->element_boxes ? elements : 0;
    }
    vs->element_boxes = box->element_boxes;
  }
  vs->flags |= kStyleElementBoxes;
}

void gbox_shift_element_boxes(gbox_rec* box, int32_t dx, int32_t dy) {
  if (!box || !box->element_boxes) return;
  if (gbox_pixel_zoom(box)) {
    // The boxes are in pixels of the unmagnified raster.
    dx /= std::max(box->stored[kGboxViewRect + 2], 1);
    dy /= std::max(box->stored[kGboxViewRect + 3], 1);
  }
  for (int32_t i = 0; i < box->element_box_count; ++i) {
    gbox_element_box& b = box->element_boxes[i];
    if (b.x1 == 0 && b.y1 == 0) continue;  // never drawn
    b.x0 += dx, b.x1 += dx, b.y0 += dy, b.y1 += dy;
    for (gbox_element_raster* r : b.rasters)
      if (r) r->x += dx, r->y += dy;
  }
}

void gbox_prepare_element_boxes(gbox_rec* box, int32_t n, int32_t first, int32_t count) {
  if (!box) return;
  if (box->element_boxes && box->element_box_count != n) {
    free_element_boxes(box->element_boxes, box->element_box_count);
    box->element_boxes = nullptr;
    box->element_box_count = 0;
  }
  if (!box->element_boxes && n > 0) {
    box->element_boxes = static_cast<gbox_element_box*>(mem_alloc(long(n) * long{sizeof(gbox_element_box)}));
    if (box->element_boxes) std::fill_n(box->element_boxes, n, gbox_element_box{});
    box->element_box_count = box->element_boxes ? n : 0;
    return;
  }
  const int32_t from = std::clamp(first, 0, box->element_box_count);
  const int32_t to = int32_t(std::clamp<int64_t>(int64_t{first} + std::max(count, 0), from, box->element_box_count));
  for (int32_t i = from; i < to; ++i) {
    gbox_element_box& b = box->element_boxes[i];
    free_element_raster(b.rasters[0]);
    free_element_raster(b.rasters[1]);
    b = gbox_element_box{};
  }
}

bool gbox_splice_element_boxes(gbox_rec* box, int32_t at, int32_t removed, int32_t inserted) {
  if (!box || !box->element_boxes) return false;
  const int32_t have = box->element_box_count;
  if (at < 0 || removed < 0 || inserted < 0 || at > have) {
    free_element_boxes(box->element_boxes, have);
    box->element_boxes = nullptr, box->element_box_count = 0;
    return false;
  }
  removed = std::min(removed, have - at);
  const int64_t n = int64_t(have) - removed + inserted;
  if (removed == 0 && inserted == 0) return true;
  auto* fresh = n > 0 ? static_cast<gbox_element_box*>(mem_alloc(long(n) * long{sizeof(gbox_element_box)})) : nullptr;
  if (n > 0 && !fresh) {
    free_element_boxes(box->element_boxes, have);
    box->element_boxes = nullptr, box->element_box_count = 0;
    return false;
  }
  gbox_element_box* old = box->element_boxes;
  for (int32_t i = at; i < at + removed; ++i) {
    free_element_raster(old[i].rasters[0]);
    free_element_raster(old[i].rasters[1]);
  }
  if (fresh) {
    std::copy(old, old + at, fresh);
    std::fill_n(fresh + at, inserted, gbox_element_box{});
    std::copy(old + at + removed, old + have, fresh + at + inserted);
  }
  mem_free(old);
  box->element_boxes = fresh;
  box->element_box_count = int32_t(n);
  return fresh != nullptr;
}

void gbox_take_entry_places(gbox_rec* box, const int32_t* names, int32_t count) {
  if (!box) return;
  mem_free(box->refresh_rects);
  box->refresh_rects = nullptr;
  box->refresh_count = 0;
  for (int32_t k = 0; names && k < count; ++k) {
    if (names[k] < 0 || names[k] >= box->entry_count) continue;
    gbox_add_entry_rects(box, names[k]);
    gbox_name_entry& e = box->entries[names[k]];
    mem_free(e.sub_rects);
    e.sub_rects = nullptr;
    e.sub_count = 0;
    e.bounds[0] = e.bounds[2] = kEmptyLow;
    e.bounds[1] = e.bounds[3] = kEmptyHigh;
  }
}

bool gbox_entry_has_place(const gbox_rec* box, int32_t entry) {
  if (!box || entry < 0 || entry >= box->entry_count) return false;
  const gbox_name_entry& e = box->entries[entry];
  if (e.sub_rects && e.sub_count > 0) return true;
  if (e.bounds[0] != kEmptyLow && e.bounds[1] >= e.bounds[0]) return true;
  if (!box->element_boxes || e.element_index < 0 || e.element_index >= box->element_box_count) return false;
  const gbox_element_box& b = box->element_boxes[e.element_index];
  return b.x1 || b.y1;
}

void clamp_entry_boxes(gbox_rec* box) {
  if (!box || !box->entries) return;
  const int32_t right = std::max(box->raster_width - 1, 0), top = std::max(box->raster_height - 1, 0);
  for (int32_t i = 0; i < box->entry_count; ++i) {
    int32_t* b = box->entries[i].bounds;  // x0, x1, y0, y1
    b[0] = std::clamp(b[0], 0, right), b[1] = std::clamp(b[1], 0, right);
    b[2] = std::clamp(b[2], 0, top), b[3] = std::clamp(b[3], 0, top);
  }
}

}  // namespace qe
