// Whether an object is shown: it and everything it lies on (register pages,
// hidden bits, sizes).
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// 1 when the object and every object it lies on is shown, else 0.
int32_t obj_is_visible(const obj_rec* o);

}  // namespace qe
