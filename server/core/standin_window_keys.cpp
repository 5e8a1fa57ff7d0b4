#include "server/core/standin_window_keys.h"

namespace qe {

int32_t free_icon(int32_t, int32_t) { return 0; }

}  // namespace qe
