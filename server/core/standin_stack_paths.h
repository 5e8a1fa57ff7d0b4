// Stand-ins of what the window stack's pointer paths call until later work
// brings it: the raise and restore of windows, drags started by objects and
// the held object and pointer shapes. Calls
// that tests follow are noted in form_open_calls().
#pragma once
#include <cstdint>

#include "server/core/pointer_pump.h"
#include "server/core/pointer_trail.h"
#include "server/core/window_stack_op.h"
#include "server/forms/gestures.h"
#include "server/forms/window_actions.h"

namespace qe {

struct window_rec;
struct obj_rec;

// Brings the window and its task's windows up: the window is raised.
void raise_window_rec(int32_t index);
// 1 maximises, 0 restores: noted only; 0.
int32_t maximize_window_rec(window_rec* w, int32_t mode);
// A drag started by an object and the object held pressed: none until
// objects are pressed.
bool object_drag_running();
obj_rec* held_object();
// The pointer shape by cursor-table number: the shape is shown.
int32_t set_cursor_form(int32_t number);

}  // namespace qe
