// The frame of window_stack_op: its start, the routing of the modes, the
// close of mode 4, the posting of the event produced and the end.
#include "server/core/modal_focus.h"
#include "server/core/window_stack_op.h"

#include "library/core/heap.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/standin_stack_paths.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/button_event.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/text/lists/list_model.h"
// After the object model: its enumerators share names with these macros.
#include "library/events/events.h"

namespace qe {
namespace {

constexpr int kFlagDispatching = 3;
constexpr int kFlagInStack = 45;
constexpr int kFlagRefocus = 162;
constexpr int kFlagAbortTracking = 163;
constexpr int kFlagEditInjection = 266;
constexpr int32_t kEventClose = -8;
constexpr int32_t kEventWorkArea = -20;
constexpr int32_t kEventPaneMenu = -17;
constexpr int32_t kEventMove = -21;
constexpr int32_t kEventMaximize = -9;
constexpr int32_t kEventSize = -10;
constexpr int32_t kFirstIconEvent = -99;  // codes below are icon events
constexpr uint32_t kAttrResizable = 0xc000;
constexpr uint32_t kHandlePlatformSizing = 0x40000;
constexpr int32_t kListType = 6;
// Waits for the buttons are bounded: a button that never comes up (a lost
// release) must not stop the server. 12 ms passes, about 2 s.
constexpr int kButtonWaits = 160;

int32_t g_depth = 0;

bool tree_valid(const window_rec& w) { return w.tree && _qe_addr_check(reinterpret_cast<intptr_t>(w.tree)); }

bool left_button_down() { return pointer_button_word() & kButtonLeft; }

bool object_held() {
  const EventSources& src = event_sources();
  return src.object_held && src.object_held();
}

int32_t last_input_code() {
  const EventSources& src = event_sources();
  return src.last_input_code ? src.last_input_code() : pointer_state().last_code;
}

// The main wait, with the pointer polled, until no button is down and no
// object held.
void wait_for_release() {
  const EventSources& src = event_sources();
  for (int i = 0; i < kButtonWaits && (pointer_button_word() || object_held()); ++i) {
    if (src.pump_pointer) src.pump_pointer();
    if (!pointer_button_word() && !object_held()) break;
    wait_for_event(-2);
  }
}

// Step 1: a refocus request, and what a released left button lets go.
bool start(StackOp& op) {
  if (test_state_flag(kFlagRefocus)) {
    clear_state_flag(kFlagRefocus);
    const auto& stack = window_stack();
    for (size_t i = stack.size(); i-- > 0;) {
      const window_rec& w = stack[i];
      if ((w.flags & (kWindowModal | kWindowPopup)) || (exclusive_window() && w.window == exclusive_window())) {
        refocus_modal_window();
        op.code = -1;
        return false;
      }
    }
  }
  clear_state_flag(kFlagAbortTracking);
  // With the left button up the auto-repeat button is forgotten and a held
  // object let go.
  if (!left_button_down()) release_pressed_object();
  return true;
}

// Step 2: the producer globals start afresh.
void reset_producers(StackOp& op) {
  EventPosition& p = event_position();
  p.resource = -1;
  p.x2 = p.y2 = -1;
  p.line = -1, p.doubleclick = 0;
  op.dest = op.dest_rsc = op.dest_tree = op.dest_name = op.dest_pos = op.source_pos = -1;
  op.list = nullptr;
  const int32_t count = int32_t(window_stack().size());
  int32_t& raised = last_raised_window();
  if (raised >= count) raised = count - 1;
  if (raised < -1) raised = -1;
  // The position only: the records stay queued for the path that reads them.
  p.x1 = pointer_position().x;
  p.y1 = pointer_position().y;
}

// Mode 4: the close, once the pointer has let go.
PathEnd close_path(StackOp& op) {
  const auto& stack = window_stack();
  if (op.argument < 1 || op.argument >= int32_t(stack.size())) return PathEnd::Done;
  const int32_t handle = stack[size_t(op.argument)].window;
  wait_for_release();
  // The wait may have served requests that changed the stack: the close goes
  // to the window chosen, wherever it is now, and to none when it is gone.
  const window_rec* w = find_window_by_handle(handle);
  if (!w) return PathEnd::Done;
  op.index = int32_t(w - window_stack().data());
  op.code = kEventClose;
  return PathEnd::Post;
}

PathEnd route(StackOp& op) {
  switch (op.mode) {
    case kStackRaise: {
      const auto& stack = window_stack();
      if (op.argument < 0 || op.argument >= intptr_t(stack.size()) || !tree_valid(stack[size_t(op.argument)]))
        return PathEnd::Done;
      op.index = int32_t(op.argument);
      return stack_window_path(op);
    }
    case kStackRaiseAny:
      op.index = int32_t(op.argument);
      return stack_window_path(op);
    case kStackClose: return close_path(op);
    case kStackMaximize:
    case kStackMove:
    case kStackResize:
      op.index = int32_t(op.argument);
      return stack_frame_path(op);
    default: return stack_dispatch_path(op);
  }
}

// Step 10 for icon events: posted once the buttons are up.
void post_icon_event(StackOp& op, const window_rec& w) {
  wait_for_release();
  post_task_event(w.task, event_tree_of(w), op.code, last_input_code(), op.dest, op.dest_rsc, op.dest_name, -1,
                  op.dest_pos, op.source_pos, op.doubleclick);
}

// Whether step 10 keeps the code to itself.
bool withheld(const StackOp& op, const window_rec& w) {
  if (w.icon_kind) return false;
  if (!tree_valid(w)) return true;
  // A move is the server's own; a double click on the caption is the task's.
  if (op.code == kEventMove) return event_position().doubleclick == 0;
  if ((op.code == kEventMaximize || op.code == kEventSize) && !op.redraw_flagged) {
    const bool resizable = (w.tree->attr & kAttrResizable) || (w.tree->handle & kHandlePlatformSizing);
    if (!resizable) return true;
  }
  return false;
}

// Step 11.
void finish(const StackOp& op, int32_t resource) {
  ServerArea& area = server_area();
  if (area.attached()) *area.event_status() = 0;
  rs_change(resource);
  --g_depth;
  clear_state_flag(kFlagInStack);
  clear_state_flag(kFlagDispatching);
  if (op.mode != kStackInjectKey) free_pointer_trail();
}

}  // namespace

int32_t event_tree_of(const window_rec& w) {
  if (w.tree_number >= 0) return w.tree_number;
  return tree_valid(w) ? w.tree->name : w.window;
}

void post_window_code(const StackOp& op, const window_rec& w) {
  int32_t code = op.code;
  if (w.icon_kind && code == kEventMove) code = kEventClose;
  if (w.resource >= 0) rs_change(w.resource);
  int32_t dest_name = op.dest_name;
  if (code == QE_KEY && tree_valid(w) && w.active_input) dest_name = w.active_input->name;
  int32_t source_pos = op.source_pos, doubleclick = op.doubleclick;
  EventPosition& p = event_position();
  if (code >= 0) {
    if (op.list && op.list->typ == kListType) set_list_event_pos(op.list);
    // The line (item) a list's handling left goes with its event once.
    if (source_pos == -1) source_pos = p.line;
    p.line = -1;
  }
  // So does a double click, also one on the window's own work area or
  // caption: an editor opens the window's dialog on it.
  if (doubleclick == -1 && p.doubleclick) doubleclick = p.doubleclick;
  p.doubleclick = 0;
  post_task_event(w.task, event_tree_of(w), code, last_input_code(), op.dest, op.dest_rsc, op.dest_tree, dest_name,
                  op.dest_pos, source_pos, doubleclick);
}

// Step 10.
void stack_post(StackOp& op) {
  if (op.task_switched && op.served_task >= 0) set_current_task(op.served_task);
  if (op.code == kEventPaneMenu) op.code = kEventWorkArea;
  const auto& stack = window_stack();
  if (op.index < 0 || op.index >= int32_t(stack.size())) return;
  const window_rec w = stack[size_t(op.index)];  // posting may serve requests that change the stack
  if (op.code < kFirstIconEvent) {
    post_icon_event(op, w);
    return;
  }
  if (test_state_flag(kFlagEditInjection)) return;
  if (!object_held()) {
    // A drop names its destination; it is posted with it like any other code.
    if (op.code != -1 && !withheld(op, w)) post_window_code(op, w);
    return;
  }
  // An object held pressed: only a change of button (or the right button
  // let go) ends the hold with an event.
  const int32_t last = last_input_code();
  const bool right_up = last == kButtonCodeRight && !(pointer_button_word() & kButtonRight);
  if (op.code != kEventSize && (op.code != -1 || op.dest_name != -1) && (op.start_button != last || right_up)) {
    post_window_code(op, w);
    release_pressed_object();
    op.dest_name = -1;
  }
}

int32_t window_stack_depth() { return g_depth; }

int32_t& last_raised_window() {
  static int32_t index = -1;
  return index;
}

StackOpObserver& window_stack_op_observer() {
  static StackOpObserver observer = nullptr;
  return observer;
}

int32_t window_stack_op(int32_t mode, intptr_t argument) {
  if (StackOpObserver observe = window_stack_op_observer()) observe(mode, argument);
  StackOp op;
  op.mode = mode;
  op.argument = argument;
  if (!start(op)) return op.code;
  reset_producers(op);
  if (window_stack().empty()) return 0;
  op.start_button = pointer_state().button_code;
  op.served_task = current_task();
  const int32_t resource = current_rsc();
  ++g_depth;
  set_state_flag(kFlagInStack);
  if (route(op) == PathEnd::Post) stack_post(op);
  finish(op, resource);
  return op.code;
}

}  // namespace qe
