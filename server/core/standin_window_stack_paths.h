// Stand-ins of the window stack's input paths until pointing at and typing
// into forms come: each call is noted, none acts (the call answers -1).
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "server/core/window_stack_op.h"

namespace qe {

// The path calls so far, {mode, argument}.
std::vector<std::pair<int32_t, intptr_t>>& window_stack_path_calls();

// The button the button event procedure holds for auto-repeat, 0 none.
int32_t& held_repeat_button();
// Frees the pointer trail the pointer path records.
void free_pointer_trail();
// The list's current line and memory position become the current event
// position pair.
void set_list_event_pos(const obj_rec* list);

}  // namespace qe
