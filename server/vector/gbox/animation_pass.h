// The first drawing pass of a graphic box: the elements of its animated
// named elements drawn again over the raster cache.
#pragma once
#include <cstdint>

#include "library/vectors/vector.h"
#include "server/objects/object.h"
#include "server/render/display_rec.h"

namespace qe {

// The elements [*first, *end) the pass draws for name-table entry `entry`:
// a figure or group with its span; a frame animation from its group start
// (when that lies before its first frame) or its first frame through its last.
// False for an entry the table does not hold.
bool entry_walk_range(const gbox_rec* box, const vector_element* e, int32_t n, int32_t entry, int32_t* first,
                      int32_t* end);
// Draws the named entries: one walk per name, or one walk over the union of
// several with only their own figures drawn. Each entry's rectangles join
// the box's refresh list. The number of figures drawn.
int32_t gbox_animation_pass(gbox_rec* box, const vector_element* e, int32_t n, display_rec* d, const int32_t* names,
                            int32_t name_count, bool foreign);

}  // namespace qe
