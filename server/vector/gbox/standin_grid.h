// Stand-in of the grid command of graphic boxes until their set and change
// handlers come: the seven grid values stored, the box drawn anew.
#pragma once
#include <cstdint>

#include "server/objects/object.h"

namespace qe {

// values: flags, colour, line style, origin x, origin y, step x, step y. 0, or
// -1 for an object that is no graphic box.
int32_t set_obj_grid(obj_rec* object, const int32_t* values);

}  // namespace qe
