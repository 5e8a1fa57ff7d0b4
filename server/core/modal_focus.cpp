#include "server/core/modal_focus.h"

#include <cstdint>

#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/activation.h"
#include "server/forms/draw_env.h"
#include "server/core/pointer_hover.h"
#include "server/forms/standin_focus.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"

namespace qe {
namespace {

constexpr int kFlagModal = 8, kFlagRefocusing = 12, kFlagQuietRefocus = 15;
constexpr int32_t kEventModalRefocus = -80;

bool modal(const window_rec& w) {
  return (w.flags & (kWindowModal | kWindowNoRefocus)) == kWindowModal ||
         (exclusive_window() && w.window == exclusive_window());
}
bool has_child(const window_rec& w) {
  for (const ChildWindow& c : w.children)
    if (c.window > 0) return true;
  return false;
}

// The topmost modal record without an attached child; -1 none.
int32_t modal_index() {
  const auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;)
    if (modal(stack[i]) && !has_child(stack[i])) return int32_t(i);
  return -1;
}

void activate(int32_t index) {
  auto& stack = window_stack();
  window_rec& w = stack[size_t(index)];
  if (w.focus_state == 1 && index > 1) {
    window_rec& below = stack[size_t(index - 1)];
    if (below.window == w.parent && below.focus_state != 1) (void)SetActiveWindow(&below, 1);
  }
  // Activation redraws the window's frame; form_redraw would close it.
  (void)SetActiveWindow(&stack[size_t(index)], 1);
}

}  // namespace

void refocus_modal_window() {
  note_form_open_call("refocus_modal_window", {});
  if (test_state_flag(kFlagRefocusing) || (test_state_flag(kFlagQuietRefocus) && exclusive_window())) return;
  set_state_flag(kFlagRefocusing);
  show_tooltip(0);
  const int32_t index = modal_index();
  if (index >= 0) {
    const int32_t served = current_task(), resource = current_rsc();
    const DrawingState saved = drawing_state();
    window_rec& w = window_stack()[size_t(index)];
    if (!test_state_flag(kFlagQuietRefocus)) {
      remember_task_window(&w);
      post_task_event(w.task, kEventModalRefocus, kEventModalRefocus, pointer_state().last_code, -1, -1, -1, -1, -1,
                      -1, -1);
    }
    activate(index);
    drawing_state() = saved;
    set_current_task(served);
    rs_change(resource);
    exclusive_window() = 0;
  }
  clear_state_flag(kFlagModal);
  clear_state_flag(kFlagRefocusing);
}

}  // namespace qe
