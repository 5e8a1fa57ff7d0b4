// Freeing a graphic box's rasters, and the geometry of what its view shows.
#include "server/vector/gbox/raster_caches.h"

#include <algorithm>
#include <cstring>

#include "server/core/memory.h"
#include "server/core/server_proto.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/standin_raster.h"

namespace qe {
namespace {

int32_t ceil_div32(int32_t a, int32_t b) { return a / b + (a % b > 0 ? 1 : 0); }

void drop_accel_sprite(gbox_rec* box) {
  free_sprite(box->accel_sprite);
  mem_free(box->accel_sprite);
  box->accel_sprite = nullptr;
}

// Picture units of a fixed-pixel-size view from its position to the edges of
// the picture it runs towards: right, and down from a top edge (0x1000) or up
// from a bottom edge.
void fixed_view_reach(const gbox_rec* box, int64_t* across, int64_t* down) {
  const int32_t* whole = box->stored + kGboxWholeRect;
  const int32_t* view = box->stored + kGboxViewRect;
  *across = int64_t(whole[0]) + whole[2] - view[0];
  *down = (box->stored[kGboxViewType] & kViewAlignBottom) ? int64_t(view[1]) - whole[1] + 1
                                                          : int64_t(whole[1]) + whole[3] - view[1];
}

}  // namespace

bool gbox_raster_rows_up(const gbox_rec* box) {
  return box && (box->stored[kGboxViewType] & 0xff) == kViewFixedPixelSize;
}

void gbox_place_fixed_raster(gbox_rec* box, int32_t height) {
  if (gbox_raster_rows_up(box)) gbox_fixed_raster_origin(box, height, &box->zoom_offset[0], &box->zoom_offset[1]);
}

void gbox_fixed_raster_origin(const gbox_rec* box, int32_t height, int32_t* x, int32_t* y) {
  const int32_t* view = box->stored + kGboxViewRect;
  // A pixel-zoom raster holds picture pixels 1:1; the copy magnifies them.
  const int32_t zoom = gbox_pixel_zoom(box) ? 1 : view[3];
  int64_t rows = height;
  if (zoom > 1) rows = (int64_t(height) + zoom - 1) / zoom;
  if (zoom < -1) rows = int64_t(height) * -zoom;
  const int64_t bottom = (box->stored[kGboxViewType] & kViewAlignBottom) ? int64_t(view[1]) + 1 - rows : view[1];
  *x = view[0];
  *y = int32_t(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX));
}

void free_element_boxes(gbox_element_box* boxes, int32_t count) {
  for (int32_t i = 0; boxes && i < count; ++i) {
    free_element_raster(boxes[i].rasters[0]);
    free_element_raster(boxes[i].rasters[1]);
  }
  mem_free(boxes);
}

void gbox_free_cache(gbox_rec* box) {
  if (!box) return;
  if (box->accel_snapshot) {
    mem_free(box->raster_cache);
    mem_free(box->accel_snapshot);
    box->raster_cache = box->accel_snapshot = nullptr;
    box->accel_size = 0;
  }
  box->accel_count = 0;
  free_element_boxes(box->element_boxes, box->element_box_count);
  box->element_boxes = nullptr;
  box->element_box_count = 0;
  drop_accel_sprite(box);
  free_block_cache(box->block_cache, box->block_count);
  free_shape_cache(box->shape_cache, box->shape_count);
  box->block_cache = nullptr, box->shape_cache = nullptr;
  box->block_count = box->shape_count = 0;
}

void gbox_free_cache(obj_rec* object) { gbox_free_cache(gbox_of_object(object)); }

int32_t gbox_view_extent(const gbox_rec* box, int32_t height, int32_t* rows) {
  // In a pixel-zoom view the view rectangle's height is the y zoom factor; the rows are the picture's.
  const int32_t view_y = box->stored[kGboxViewRect + 1], picture_h = box->stored[kGboxWholeRect + 3];
  const int32_t factor = box->stored[kGboxViewRect + 3];
  int32_t xn = 1, xd = 1, yn = 1, yd = 1;
  gbox_zoom_pairs(box, &xn, &xd, &yn, &yd);
  const int32_t available = factor >= 0 ? picture_h * factor : picture_h / -factor;
  int32_t n = std::min(height, available);
  if (factor > 1) n = ceil_div32(n, factor);
  if (rows) *rows = n;
  if (!(box->stored[kGboxViewType] & kViewAlignBottom)) return view_y;
  return factor > 0 ? view_y + 1 - n : view_y - (n - 1) * yd / (yn ? yn : 1);
}

bool gbox_visible_area(obj_rec* object, const area_rec& work, QeRect* area) {
  gbox_rec* box = gbox_of_object(object);
  const QeRect w = work.rect[kAreaClient];
  *area = w;
  if (!box) return false;
  const bool pixel_zoom = gbox_pixel_zoom(box);
  const int32_t view_w = box->stored[kGboxViewRect + 2], view_h = box->stored[kGboxViewRect + 3];
  if (pixel_zoom) {
    int32_t rows = 0;
    gbox_view_extent(box, w.h, &rows);
    rows = std::min(rows, box->stored[kGboxWholeRect + 3]);
    area->y = (box->stored[kGboxViewType] & kViewAlignBottom) ? w.y + w.h - rows : w.y;
    area->h = rows;
    area->w = std::min(ceil_div32(w.w, view_w), box->stored[kGboxWholeRect + 2]);
  } else if ((box->stored[kGboxViewType] & 0xff) == kViewFixedPixelSize) {
    // The view words are the zoom factors: the picture from the view position on, zoomed.
    int64_t across = 0, down = 0;
    fixed_view_reach(box, &across, &down);
    area->w = std::clamp(gbox_zoomed_extent(across, view_w), 0, std::max(w.w, 0));
    area->h = std::clamp(gbox_zoomed_extent(down, view_h), 0, std::max(w.h, 0));
    if (box->stored[kGboxViewType] & kViewAlignBottom) area->y = w.y + w.h - area->h;
  } else {
    const int32_t* z = box->zoom_pairs;
    if (z[0] > 0 && z[1] > 0 && z[2] > 0 && z[3] > 0) {
      area->w = std::min<int64_t>(w.w, int64_t{view_w} * z[0] / z[1] + 1);
      area->h = std::min<int64_t>(w.h, int64_t{view_h} * z[2] / z[3] + 1);
    }
    if (box->stored[kGboxViewType] & kViewAlignBottom) area->y = w.y + w.h - area->h;
  }
  mem_free(box->zoomed_raster);
  box->zoomed_raster = nullptr;
  // A fixed-pixel-size raster stays: asked for on every copy and pointer query,
  // dropping it drew the whole picture again each time; a new size makes a new one.
  return pixel_zoom;
}

bool gbox_cursor_cell(obj_rec* object, int32_t x, int32_t y, int32_t* column, int32_t* row) {
  gbox_rec* box = gbox_of_object(object);
  area_rec work;
  if (!box || calc_obj_work_area(object, &work, -1, -1) < 0) return false;
  const QeRect client = work.rect[kAreaClient];
  QeRect seen{};
  if (gbox_visible_area(object, work, &seen)) {
    const int32_t cw = std::max(box->stored[kGboxViewRect + 2], 1), ch = std::max(box->stored[kGboxViewRect + 3], 1);
    // Rows count up from the magnified picture's bottom edge, which a view
    // from its top edge (0x1000) may push below the work area.
    int32_t x0 = 0, y0 = 0;
    gbox_fixed_raster_origin(box, seen.h, &x0, &y0);
    const int64_t bottom = (box->stored[kGboxViewType] & kViewAlignBottom)
                               ? int64_t(client.y) + client.h - int64_t(seen.h) * ch
                               : client.y;
    *column = (x - client.x) / cw + x0;
    *row = int32_t(std::clamp<int64_t>((y - bottom) / ch + y0, INT32_MIN, INT32_MAX));
  } else if (gbox_raster_rows_up(box)) {
    // The inverse of drawing a fixed-pixel-size view: from the raster's bottom-left picture unit.
    int32_t xn = 0, xd = 0, yn = 0, yd = 0, x0 = 0, y0 = 0;
    gbox_zoom_pairs(box, &xn, &xd, &yn, &yd);
    gbox_fixed_raster_origin(box, seen.h, &x0, &y0);
    *column = int32_t(std::clamp<int64_t>(int64_t(x - seen.x) * xd / xn + x0, INT32_MIN, INT32_MAX));
    *row = int32_t(std::clamp<int64_t>(int64_t(y - seen.y) * yd / yn + y0, INT32_MIN, INT32_MAX));
  } else {
    int32_t xn = 0, xd = 0, yn = 0, yd = 0;
    gbox_zoom_pairs(box, &xn, &xd, &yn, &yd);
    if (xn == 0 || yn == 0) return false;
    *column = static_cast<int32_t>(static_cast<double>(x - client.x - box->view_offset[0]) * xd / xn);
    *row = static_cast<int32_t>(static_cast<double>(y - seen.y - box->view_offset[1]) * yd / yn);
  }
  return true;
}

int32_t CreateAnimateAccellerators(obj_rec* object, display_rec* surface, int32_t count) {
  if (server_protocol_on()) write_protocol_line("\x0c" "CreateAnimateAccellerators()");
  gbox_rec* box = gbox_of_object(object);
  display_rec* d = surface ? surface : cur_shadow_display;
  if (!box || !d || !d->pixels || d->pixels_size <= 0) return -1;
  void* copy = mem_alloc_raw(d->pixels_size);
  if (!copy) return -1;
  std::memcpy(copy, d->pixels, static_cast<size_t>(d->pixels_size));
  mem_free(box->accel_snapshot);  // a second snapshot replaces the first
  box->accel_snapshot = copy;
  box->accel_size = d->pixels_size;
  box->accel_count = count;
  box->stored[kGboxFlagsWord] |= kGboxAccelerated;
  std::memset(d->pixels, 0, static_cast<size_t>(d->pixels_size));
  if (pass_sprites && pass_sprite_count > 0) {
    // Later passes start their sprite list from this one.
    drop_accel_sprite(box);
    box->accel_sprite = copy_sprite(&pass_sprites[pass_sprite_count - 1]);
  }
  if (server_protocol_on()) write_protocol_line("\x9d" "done");
  return 0;
}

}  // namespace qe
