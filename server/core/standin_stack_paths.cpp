#include "server/core/standin_stack_paths.h"

#include <cstdlib>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/main_loop.h"
#include "server/core/pending_press.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/areas.h"
#include "server/forms/standin_form_open.h"
#include "server/render/hit_object.h"
#include "server/render/standin_hit_lists.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"

namespace qe {

bool object_drag_running() { return false; }
obj_rec* held_object() { return nullptr; }


}  // namespace qe
