#include "server/forms/standin_window_drag.h"

namespace qe {

int32_t is_window_drag_area(const obj_rec*, int32_t, int32_t) { return 0; }

}  // namespace qe
