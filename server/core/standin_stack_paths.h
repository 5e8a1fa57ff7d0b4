// Stand-ins of what the window stack's pointer paths call until later work
// brings it: drags started by objects and the held object.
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

// A drag started by an object and the object held pressed: none until
// objects are pressed.
bool object_drag_running();
obj_rec* held_object();

}  // namespace qe
