// Stand-ins of what dragging items calls and later work brings: the
// picture of a bitmap object. Calls tests follow are noted in
// form_open_calls().
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// A bitmap object takes a 32-bit picture of width x height (noted); 0.
int32_t set_bitmap(obj_rec* object, const uint32_t* pixels, int32_t width, int32_t height);

}  // namespace qe
