// Stand-in of the window code until a client's form appears: whether a
// window's tree is shown.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// Not hidden (attr 0x800) and server state flag 40 clear.
bool obj_if_shown(const obj_rec* tree);

}  // namespace qe
