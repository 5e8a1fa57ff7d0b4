// Stand-in of where a picture sits in its bitmap object, until the placement
// of pictures in objects comes: the size only, at the area's bottom-left
// corner (the alignment bits are not read yet).
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// The displayed size of a bitmap object's picture (the fixed size of `ext`,
// else the picture at the object's zooms; fitted into the area with attr
// 0x80) and its offsets from the object's bottom-left corner. 0.
int32_t image_object_size(obj_rec* o, int32_t* x, int32_t* y, int32_t* w, int32_t* h);

}  // namespace qe
