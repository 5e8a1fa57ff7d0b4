#include "server/forms/standin_focus.h"

#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"

namespace qe {

void remove_window_animations(int32_t window) { note_form_open_call("remove_window_animations", {window}); }

}  // namespace qe
