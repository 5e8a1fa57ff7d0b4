// Stand-in of the window stack's central input operation until windows that
// behave come: every call is noted, none acts.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace qe {

// One pass of the window stack in `mode` with its argument (a window index or
// an object record); the event code produced, -1 none.
int32_t window_stack_op(int32_t mode, intptr_t argument);
// The calls so far, {mode, argument}.
std::vector<std::pair<int32_t, intptr_t>>& window_stack_op_calls();

}  // namespace qe
