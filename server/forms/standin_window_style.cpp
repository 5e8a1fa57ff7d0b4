// Stand-in until a client's form appears.
#include "server/forms/standin_window_style.h"

#include "server/objects/lookup.h"

namespace qe {

bool obj_if_shown(const obj_rec* tree) { return tree && !(tree->attr & 0x800) && !test_state_flag(40); }

}  // namespace qe
