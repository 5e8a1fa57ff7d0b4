#include "link/station/standin_links_resources.h"

namespace qe::link {

const char16_t* links_rs_name(int32_t) { return nullptr; }

void links_free_rs_names() {}

}  // namespace qe::link
