// Window resize layout: the nearest line beside an object and the layout of
// one object inside its container.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

// The nearest object of `type` beside `object` in the tree: side 1 above, 2
// below, 3 left, 4 right, at most 9999 px away; a negative type compares the
// current rectangles instead of the designed ones. Null when none.
obj_rec* find_adjacent_object(int32_t side, obj_rec* object, obj_rec* tree, int32_t type);
// Lays `object` out in its container from its design rectangle and anchors.
void relayout_child(obj_rec* container, obj_rec* object, int32_t type);

}  // namespace qe
