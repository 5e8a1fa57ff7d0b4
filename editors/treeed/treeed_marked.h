// Grid snapping of the window editor and the clean-up of marked objects.
#pragma once
#include <cstdint>

#include "library/objects/object_desc.h"

namespace qe::treeed {

// v rounded to the nearest multiple of the editor's grid (below 1 counts as 1).
int32_t snap_to_grid(int32_t v);
// Snaps place and size to the grid of 2 or more (a line keeps its thickness); 1 when snapped.
int snap_object(Object& o);
// Clears the mark of every marked object.
void unmark_objects(int tree);
// Deletes every marked object once; a register takes the objects of its pages with it.
void delete_marked_objects(int tree);

}  // namespace qe::treeed
