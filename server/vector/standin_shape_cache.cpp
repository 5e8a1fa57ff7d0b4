#include "server/vector/standin_shape_cache.h"

namespace qe {

shape_entry* find_shape(const path_point*, int32_t, int32_t, int32_t, int32_t) { return nullptr; }

void store_shape(const int32_t*, const path_point*, int32_t, const path_point*, int32_t, int32_t, int32_t, int32_t,
                 int32_t) {}

}  // namespace qe
