// The keyboard half of the window stack's input operation: the window for
// the next key of the input fifo, hotkeys, keys that a tree or object takes
// by its handle bits, the window keys, focus movement and everything else as
// a key event to the window's task.
#pragma once
#include <cstdint>

#include "server/core/window_stack_op.h"

namespace qe {

struct obj_rec;
struct window_rec;

// Takes the key waiting in the input fifo (mode 2: the key injected for the
// object `argument`). The event code posted, -1 none.
int32_t window_stack_keys(int32_t mode, intptr_t argument);
// The key path of window_stack_op: the key is dispatched and posted here.
PathEnd stack_key_path(StackOp& op);

// Moves the focus of the window in a direction of find_neighbour_obj; 1
// moved or asked for, 0 none found.
int32_t move_focus(window_rec* w, int32_t direction);
// Makes `obj` the window's active input object as a hotkey or focus move does.
void activate_object(window_rec* w, obj_rec* obj);

}  // namespace qe
