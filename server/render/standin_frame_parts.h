// Stand-in of the object drawing that later work brings and that themed
// frames call: the frame kind of buffered windows.
#pragma once
#include <cstdint>
#include <vector>

#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// The frame kind (alpha) of an object in a buffered window: 0 until windows
// are drawn as layered windows.
int32_t object_frame_kind(const obj_rec* window, const obj_rec* o);

}  // namespace qe
