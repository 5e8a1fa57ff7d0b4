// Stand-in until window frames respond: the areas of a form that drag the
// whole window.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// Non-zero when the point (server coordinates) lies on an area that drags
// the whole window; none until frames respond (0).
int32_t is_window_drag_area(const obj_rec* tree, int32_t x, int32_t y);

}  // namespace qe
