// Stand-in for the station's resource name table, which the resource
// transfer fills: it holds no names yet.
#pragma once

#include <cstdint>

namespace qe::link {

// The object server's name of station resource `rsc`; null when none.
const char16_t* links_rs_name(int32_t rsc);
void links_free_rs_names();

}  // namespace qe::link
