// The raster caches of a graphic box and what its view shows of the picture.
#pragma once
#include <cstdint>

#include "library/vectors/vector.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/render/display_rec.h"

namespace qe {

struct gbox_element_box;

void free_element_boxes(gbox_element_box* boxes, int32_t count);
// Drops the accelerator snapshot with the raster, the element boxes and both caches.
void gbox_free_cache(gbox_rec* box);
void gbox_free_cache(obj_rec* object);
// Keeps a copy of the surface (else the shadow display) as the box's snapshot of
// the picture up to element `count`, then clears the surface; -1 without pixels.
inline constexpr int32_t kGboxAccelerated = 0x10;
int32_t CreateAnimateAccellerators(obj_rec* object, display_rec* surface, int32_t count);

// Whether the raster's rows count upwards as the picture's y does: the
// rasters of fixed-pixel-size views, whose first memory row is still the top.
bool gbox_raster_rows_up(const gbox_rec* box);
// Notes where a fixed-pixel-size raster of `height` rows starts on the picture
// (its bottom-left picture unit), for the drawing origin.
void gbox_place_fixed_raster(gbox_rec* box, int32_t height);
// That bottom-left picture unit of a raster of `height` rows (pixels; picture
// pixels in pixel zoom) from the box's view.
void gbox_fixed_raster_origin(const gbox_rec* box, int32_t height, int32_t* x, int32_t* y);
// The first visible picture row of a pixel-zoom view and the rows it shows in `height` pixels.
int32_t gbox_view_extent(const gbox_rec* box, int32_t height, int32_t* rows);
// The part of the work area that shows the picture; true in pixel-zoom mode
// (the view then shows whole picture pixels as cells).
bool gbox_visible_area(obj_rec* object, const area_rec& work, QeRect* area);
// The picture column and row under a screen point of the box; false off the
// picture or with a zero scale.
bool gbox_cursor_cell(obj_rec* object, int32_t x, int32_t y, int32_t* column, int32_t* row);

// The box an element change is redrawing; null the rest of the time.
extern obj_rec* gbox_redrawn_object;
// False for that box and its window while it is redrawn, so that nothing draws past it.
bool direct_draw_allowed(obj_rec* object);

// 8 for other objects; the drawing target's depth, else 32 for a 32-bit box or a deep screen.
int32_t gbox_raster_depth(const obj_rec* object);
// Makes the font of the nearest FONT element at or before `index` current; its index, or -1.
int32_t select_element_font(const vector_element* elements, int32_t index);

}  // namespace qe
