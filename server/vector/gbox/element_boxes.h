// The per-element pixel boxes a box's drawing pass fills, and the bounding
// boxes of its named entries.
#pragma once
#include <cstdint>

#include "server/objects/object.h"
#include "server/vector/standin_raster.h"

namespace qe {

// Clears the boxes of elements first .. first + count (freeing their rasters),
// or for the whole array makes a new one, and hands it to the state; nothing
// but the accelerated flag when the state draws over this box's snapshot.
void reset_element_boxes(obj_rec* object, int32_t first, int32_t count, figure_style* vs);
// Moves every drawn element box by (dx, dy) pixels of the raster.
void gbox_shift_element_boxes(gbox_rec* box, int32_t dx, int32_t dy);
// Keeps every entry's bounding box inside the raster.
void clamp_entry_boxes(gbox_rec* box);

}  // namespace qe
