// Redrawing parts of a graphic box: the rectangles of changed elements on its
// raster cache and on the screen.
#pragma once
#include <cstdint>
#include <vector>

#include "server/objects/lookup.h"
#include "server/objects/object.h"

namespace qe {

// The raster's rectangles (rows top down) as rectangles of the object's work
// area with y upwards, as draw_refresh_rects takes them.
std::vector<QeRect> gbox_work_area_rects(obj_rec* object, const gbox_rec* box, const QeRect* list, int32_t count);
// Shows rectangles of the raster cache on the screen.
void gbox_show_raster_rects(obj_rec* object, const QeRect* list, int32_t count);
// Draws elements [first, end) over the raster cache, adds the rectangles they
// take to the heap list `*rects` (of `*count`), compacts it and, unless
// `incremental_only`, draws the whole picture again within those rectangles.
void gbox_redraw_range(obj_rec* object, int32_t first, int32_t end, QeRect** rects, int32_t* count,
                       bool incremental_only);

}  // namespace qe
