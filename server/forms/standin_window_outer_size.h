// Stand-in until window frames respond: the outer size a window tree needs.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// The outer size of the tree's window; until frames are measured, the
// window object's own size. 0 for a null tree, else 1.
int32_t window_outer_size(const obj_rec* tree, int32_t* width, int32_t* height);

}  // namespace qe
