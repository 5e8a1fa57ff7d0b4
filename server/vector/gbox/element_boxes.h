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
// Makes one box per element of the `n` drawn (a different count starts anew)
// and clears those of elements first .. first + count, which are drawn again.
void gbox_prepare_element_boxes(gbox_rec* box, int32_t n, int32_t first, int32_t count);
// Follows a change of the element array: the boxes of `removed` elements at
// `at` go, `inserted` empty ones take their place; false when the boxes could
// not follow (they are then dropped).
bool gbox_splice_element_boxes(gbox_rec* box, int32_t at, int32_t removed, int32_t inserted);
// Starts the box's refresh list from the places the named entries take now.
void gbox_take_entry_places(gbox_rec* box, const int32_t* names, int32_t count);
// Whether the refresh list can hold an entry's place: its figures keep boxes.
bool gbox_entry_has_place(const gbox_rec* box, int32_t entry);
// Keeps every entry's bounding box inside the raster.
void clamp_entry_boxes(gbox_rec* box);

}  // namespace qe
