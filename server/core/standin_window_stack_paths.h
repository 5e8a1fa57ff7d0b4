// Stand-ins of what the window stack's frame reads until pressing objects and
// lists come: the auto-repeat button and the list's event position.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "server/core/window_stack_op.h"

namespace qe {

// The list's current line and memory position become the current event
// position pair.
void set_list_event_pos(const obj_rec* list);

}  // namespace qe
