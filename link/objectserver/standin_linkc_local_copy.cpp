#include "link/objectserver/standin_linkc_local_copy.h"

namespace qe::link {

void linkc_apply_local_copy(int32_t, int32_t, const intptr_t*, int32_t) {}

std::vector<uint16_t> linkc_local_names(int32_t, int32_t, int32_t) { return {}; }

}  // namespace qe::link
