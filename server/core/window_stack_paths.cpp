#include "server/core/window_stack_paths.h"

#include <algorithm>

#include "library/core/fifo.h"
#include "server/core/key_dispatch.h"
#include "server/core/focus_rules.h"
#include "server/core/modal_focus.h"
#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_hit.h"
#include "server/core/pending_press.h"
#include "server/core/main_loop.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_hover.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/pointer_trail.h"
#include "server/core/poll_input.h"
#include "server/core/standin_stack_paths.h"
#include "server/text/lists/list_model.h"
#include "server/core/window_raise.h"
#include "server/core/tasks.h"
#include "server/core/window_buffers.h"
#include "server/core/window_commands.h"
#include "server/core/window_stack.h"
#include "server/forms/button_event.h"
#include "server/forms/object_event.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/window_records.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/objects/screen_lists.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/touch_tables.h"
#include "server/forms/areas.h"
#include "server/win32/window_order.h"

namespace qe {
namespace {

constexpr int kFlagModal = 8;
constexpr int kFlagLongPressRight = 250;
constexpr int kFlagFrameRing = 313;
constexpr int kFlagNoSoftKeyboard = 310;
constexpr uint32_t kLeftBit = 1, kMiddleBit = 2, kRightBit = 4;
constexpr uint32_t kHandleNoDispatch = 0x2000000;
constexpr uint32_t kHandleSizeable = 0x40200;
constexpr uint32_t kHandleFocus = 0x400;
constexpr uint32_t kAttrHidden = 0x100;
constexpr uint32_t kAttrServerFrame = 0x800;
constexpr int kFlagServerFramesOnly = 40;
constexpr uint32_t kAttrShown = 0x100000;
constexpr uint32_t kAttrListedPress = 0x4000000;
constexpr int32_t kEventClose = -8;
constexpr int32_t kEventWorkArea = -20;
constexpr int32_t kEventMinimized = -19;
constexpr int32_t kEventScrolledFirst = -11, kEventScrolledLast = -16;  // window scroll arrows and sliders
constexpr int32_t kEventNormalised = -29;
constexpr int32_t kEventMaximised = -9, kEventMaximiseAsked = -24;
constexpr int32_t kMinimised = 2;  // focus state
constexpr int32_t kMouseRing = 8;
constexpr int32_t kTouchReach = 16;
constexpr int32_t kTouchRing = 32;
// Waits for a release are bounded; a button stuck down must not stop the server.
constexpr uint32_t kReleaseWaitMs = 30000;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }
bool has_tree(const window_rec& w) { return valid(w.tree); }
bool button_down() { return pointer_button_word() & (kLeftBit | kMiddleBit | kRightBit); }

bool contains(const window_rec& w, int32_t x, int32_t y) {
  return x >= w.x && x < int64_t(w.x) + w.w && y >= w.y && y < int64_t(w.y) + w.h;
}

bool tree_contains(const obj_rec* o, int32_t x, int32_t y) {
  return x >= o->x && x < int64_t(o->x) + o->width && y >= o->y && y < int64_t(o->y) + o->height;
}

struct Box {
  int64_t x, y, w, h;
  Box grown(int64_t d) const { return {x - d, y - d, w + 2 * d, h + 2 * d}; }
  bool has(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
Box box(const QeRect& r) { return {r.x, r.y, r.w, r.h}; }

void wait_release() {
  const uint32_t start = qe_get_ticks();
  while (read_pointer_pos(nullptr, nullptr) && qe_get_ticks() - start < kReleaseWaitMs) wait_for_event(-1);
}

int32_t last_input_code() { return pointer_state().last_code; }

// The served task made current for the window; the pass puts it back.
void serve_window_task(StackOp& op, const window_rec& w) {
  if (w.task >= 0) {
    set_current_task(w.task);
    op.task_switched = true;
  }
  if (w.resource >= 0) rs_change(w.resource);
}

// The soft keyboard the server started, unless it is switched off.
bool soft_keyboard_task(int32_t task) {
  return !test_state_flag(kFlagNoSoftKeyboard) && is_started_soft_keyboard(task);
}

bool on_soft_keyboard(int32_t index) {
  const auto& stack = window_stack();
  return index >= 1 && index < int32_t(stack.size()) && soft_keyboard_task(stack[size_t(index)].task);
}

// While the soft keyboard shows, the field it types into: the input object
// of the focused window; null otherwise.
const obj_rec* soft_keyboard_target() {
  const auto& stack = window_stack();
  const bool shown = std::any_of(stack.begin(), stack.end(), [](const window_rec& w) {
    return soft_keyboard_task(w.task) && has_tree(w);
  });
  if (!shown) return nullptr;
  for (size_t i = stack.size(); i-- > 1;) {
    const window_rec& w = stack[i];
    if (w.focus_state == 1 && !soft_keyboard_task(w.task) && has_tree(w))
      return valid(w.active_input) ? w.active_input : nullptr;
  }
  return nullptr;
}

// The modal rule: a press outside every modal window's tree refocuses.
bool press_outside_modal(int32_t x, int32_t y) {
  bool any = false;
  for (const window_rec& w : window_stack()) {
    if (!(w.flags & kWindowModal) || !has_tree(w)) continue;
    any = true;
    if (tree_contains(w.tree, x, y)) return false;
  }
  return any;
}

// Open pop-ups the press lands outside of are closed; a press on the field
// the soft keyboard types into leaves them open.
void close_popup_outside(int32_t x, int32_t y) {
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;) {
    window_rec& w = stack[i];
    if (!(w.flags & kWindowPopup)) continue;
    if (contains(w, x, y)) return;
    const obj_rec* target = soft_keyboard_target();
    if (target && box(obj_screen_rect(target)).has(x, y)) return;
    w.flags &= ~kWindowPopup;
    post_task_event(w.task, has_tree(w) ? w.tree->name : w.window, kEventClose, pointer_state().button_code, -1, -1,
                    -1, -1, -1, -1, -1);
    return;
  }
}

// No window under the press: the desktop task gets the work area press
// once the button is up.
void press_on_nothing() {
  const int32_t desktop = find_desktop_task();
  if (desktop < 0) return;
  wait_release();
  if (!test_state_flag(kFlagLongPressRight))
    post_task_event(desktop, -1, kEventWorkArea, last_input_code(), -1, -1, -1, -1, -1, -1, -1);
}

// The press still reaches a window that is not the top of its task when the
// task's window list or an attached child lets it.
bool listed_exception(int32_t index) {
  auto& stack = window_stack();
  const window_rec& hit = stack[size_t(index)];
  for (size_t i = 1; i < stack.size(); ++i) {
    const window_rec& c = stack[i];
    if ((c.flags & kWindowAttached) && c.parent == hit.window && is_top_of_task(int32_t(i))) return true;
  }
  int32_t first = 0, modal = 0;
  find_modal_window(&first, &modal);
  const int32_t below = std::clamp(modal - 1, 0, int32_t(stack.size()) - 1);
  if (stack[size_t(below)].task != hit.task || !(hit.tree->attr & kAttrListedPress)) return false;
  const TaskWindowList* list = task_window_list(hit.task);
  if (!list) return false;
  const int32_t n = std::min(list->count, kRememberedWindows);
  bool after = false;
  for (int32_t i = 0; i < n; ++i) {
    if (after) {
      const window_rec* w = find_window_by_handle(list->window[i]);
      if (w && !(w->flags & kWindowCycling)) return true;
    }
    if (list->window[i] == hit.window) after = true;
  }
  return false;
}

bool takes_press(int32_t index) {
  const window_rec& w = window_stack()[size_t(index)];
  if (!has_tree(w)) return false;
  if (is_top_of_task(index) && w.focus_state != kMinimised) return true;
  // The soft keyboard types into any shown window.
  if (soft_keyboard_task(current_task()) && (w.tree->attr & kAttrShown)) return true;
  return listed_exception(index);
}

// The topmost object of the window under (x, y), null none.
obj_rec* object_under(window_rec& w, int32_t x, int32_t y) {
  int32_t left = 0, top = 0;
  if (!has_tree(w) || !window_client_corner(w, &left, &top)) return nullptr;
  obj_rec* last = nullptr;
  for (obj_rec* o = w.tree + 1; o->typ != QE_END_OF_TREE; ++o)
    if (hit_test_obj_type(o, x - left, y - top)) last = o;
  return last;
}

// A new press on an object waits to become the rest event; the passes that
// follow while it is held find it noted.
void note_press(window_rec& w, int32_t x, int32_t y) {
  static uint32_t noted = 0;
  if (pointer_proc_state().presses == noted) return;
  noted = pointer_proc_state().presses;
  if (obj_rec* o = object_under(w, x, y)) set_pending_press(o);
}

// The object of the window's tree whose number the event code is, null none;
// a list's event carries its line from it.
const obj_rec* object_named(const window_rec& w, int32_t code) {
  if (code < 0 || !has_tree(w)) return nullptr;
  for (const obj_rec* o = w.tree + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o->name == code) return o;
  return nullptr;
}

// A drop of an editing mode names where it went.
void take_dispatch_destination(StackOp& op) {
  const DropDestination d = take_drop_destination();
  if (d.task == -1 && d.name == -1) return;
  op.dest = d.task, op.dest_rsc = d.rsc, op.dest_tree = d.tree, op.dest_name = d.name, op.dest_pos = d.h;
}

// The press went to the task's modal window instead (`modal`, its record
// index): one whose re-creation value still holds a maximise (-24 asked, -9
// done) is brought back to its normal size, and the top window's task hears
// -29.
void restore_redirected(int32_t modal) {
  auto& stack = window_stack();
  if (modal < 1 || modal >= int32_t(stack.size())) return;
  window_rec& w = stack[size_t(modal)];
  if (w.recreation != kEventMaximiseAsked && w.recreation != kEventMaximised) return;
  (void)maximize_window_rec(&w, 0);
  const window_rec& top = window_stack().back();
  post_task_event(top.task, event_tree_of(top), kEventNormalised, last_input_code(), -1, -1, -1, -1, -1, -1, -1);
}

// Steps 5.2 to 5.8 for the window of the press (index -1: the one under it).
PathEnd dispatch_press(StackOp& op, int32_t index) {
  show_tooltip(0);
  sort_windows_by_z_order();
  const window_rec* focus = find_focus_window();
  auto& stack = window_stack();
  const window_rec* served = focus ? focus : (stack.empty() ? nullptr : &stack.back());
  if (served && served->task >= 0) {
    set_current_task(served->task);
    op.task_switched = true;
  }
  const PointerPosition p = pointer_position();
  if (index < 0) index = window_index_at_point(p.x, p.y);
  if (test_state_flag(kFlagModal) && press_outside_modal(p.x, p.y) && !on_soft_keyboard(index)) {
    refocus_modal_window();
    return PathEnd::Done;
  }
  if (op.mode == 0 && (pointer_mode() == kPointerMouse || pointer_mode() == kPointerTouch))
    close_popup_outside(p.x, p.y);
  if (index < 1) {
    press_on_nothing();
    return PathEnd::Done;
  }
  op.index = index;
  if (!takes_press(index)) {
    restore_redirected(redirect_to_modal(index));
    return PathEnd::Done;
  }
  window_rec& w = stack[size_t(index)];
  serve_window_task(op, w);
  if ((w.tree->handle & kHandleNoDispatch) && w.tree->event_mode <= 0) {
    return PathEnd::Done;
  }
  int32_t x = p.x, y = p.y;
  note_press(w, x, y);
  int32_t code = window_frame_action(&w, &x, &y, -1, op.mode == 0 ? 3 : 1);
  const uint32_t start = qe_get_ticks();
  while (code <= -11 && code >= -14 && w.active_input && button_down() && qe_get_ticks() - start < kReleaseWaitMs)
    code = window_frame_action(&w, &x, &y, -1, op.mode == 0 ? 3 : 1);
  const bool scrolled = code <= kEventScrolledFirst && code >= kEventScrolledLast;
  if (scrolled && valid(w.active_input)) op.dest_name = w.active_input->name;
  take_dispatch_destination(op);
  if (code == kEventMinimized) {
    if (platform::Display* d = screen_state().display.get())
      d->show(platform::WindowId(w.window), platform::ShowCommand::Minimize);
    return PathEnd::Done;
  }
  op.code = code;
  if (index >= int32_t(stack.size())) return PathEnd::Post;
  op.list = object_named(stack[size_t(index)], code);
  stack_focus_maintenance(stack[size_t(index)]);
  // Scrolling is posted here, naming the object with the focus; the
  // posting step, which leaves codes with a named object alone, is not reached.
  if (!scrolled) return PathEnd::Post;
  post_window_code(op, stack[size_t(index)]);
  return PathEnd::Done;
}

}  // namespace

// The press the held contact made was dispatched already, so only the
// position is followed until the gesture code has classified it.
bool touch_pending() {
  if (pointer_mode() != kPointerTouch || touch_state().active_count == 0) return false;
  void* fifo = screen_state().pointer_fifo;
  return !fifo || qe_fifo_info(fifo) < long(sizeof(pointer_record));
}

int32_t window_index_at_point(int32_t x, int32_t y) {
  const platform::Display* d = screen_state().display.get();
  if (!d) return -1;
  const platform::WindowHit hit = d->window_at({x, display_size().max_y - y});
  if (hit.kind == platform::HitKind::None) return -1;
  const auto& stack = window_stack();
  if (hit.kind == platform::HitKind::Own)
    for (size_t i = stack.size(); i-- > 1;)
      if (stack[i].window == int32_t(hit.window)) return int32_t(i);
  return 0;
}

int32_t hit_window_frame(const window_rec* w, int32_t x, int32_t y) {
  if (!w || !has_tree(*w) || !w->area_record) return 0;
  const obj_rec* t = w->tree;
  if (t->event_mode == 0 && !(t->handle & kHandleSizeable)) return 0;
  const auto* areas = static_cast<const area_rec*>(w->area_record);
  const Box frame = box(areas->rect[kAreaObject]);
  const Box inner = box(areas->rect[kAreaInner]);
  const int64_t thickness = std::max<int64_t>(inner.x - frame.x, 0);
  if (test_state_flag(kFlagFrameRing)) return frame.has(x, y) && !frame.grown(-thickness).has(x, y) ? 1 : 0;
  if (pointer_mode() == kPointerTouch) {
    const Box outer = inner.grown(std::max<int64_t>(thickness, kMouseRing) + kTouchReach);
    return outer.has(x, y) && !outer.grown(-kTouchRing).has(x, y) ? 1 : 0;
  }
  const Box outer = inner.grown(std::max<int64_t>(thickness, kMouseRing));
  return outer.has(x, y) && !inner.has(x, y) ? 1 : 0;
}

// A window with a platform frame is shown as its client area alone, at the
// record's own rectangle: the areas computed from the tree miss the caption
// the platform adds, and where the server placed the window (centred).
bool window_client_corner(const window_rec& w, int32_t* left, int32_t* top) {
  const obj_rec* tree = w.tree;
  if (!tree) return false;
  if (!(tree->attr & kAttrServerFrame) && !test_state_flag(kFlagServerFramesOnly) && !get_window_buffer_mode(tree)) {
    *left = w.x;
    *top = w.y + w.h;
    return true;
  }
  area_rec computed;
  const area_rec* areas = static_cast<const area_rec*>(w.area_record);
  if (!areas && calc_window_areas(w.tree, &computed) == 0) areas = &computed;
  if (!areas) return false;
  const QeRect& c = areas->rect[kAreaClient];
  *left = c.x;
  *top = c.y + c.h;
  return true;
}

PathEnd stack_dispatch_path(StackOp& op) {
  if (!poll_input()) return PathEnd::Done;
  if (touch_pending()) {
    read_pointer_pos(nullptr, nullptr);
    return PathEnd::Done;
  }
  const int32_t task = current_task();
  const task_entry* e = server_area().attached() ? server_area().entry(task) : nullptr;
  if (task > 0 && e && e->pid != -1 && !current_task_alive()) {
    deinit_appl(task);
    op.code = -1;
    return PathEnd::Done;
  }
  if (op.mode == kStackInjectKey || peek_input_code() != -1) return stack_key_path(op);
  return stack_pointer_path(op);
}

PathEnd stack_pointer_path(StackOp& op) {
  const PointerPosition before = pointer_position();
  start_pointer_trail(before.x, before.y, pointer_state().button_code);
  read_pointer_pos(nullptr, nullptr);
  // The state before the press is no release of an earlier click: left in,
  // every press and release would read as a double click.
  trail_from_press();
  if (!button_down() && !held_object()) {
    // The press is over: editing mode 3 redraws once again before the next move.
    dispatch_state().redraw_once = 0;
    const PointerPosition& p = pointer_position();
    if (window_index_at_point(p.x, p.y) < 0) track_mouse_over(nullptr, nullptr);
    return PathEnd::Done;
  }
  if (object_drag_running() && !(pointer_button_word() & kMiddleBit)) return PathEnd::Done;
  return dispatch_press(op, op.mode == kStackRaise ? int32_t(op.argument) : -1);
}

PathEnd stack_window_path(StackOp& op) {
  if (pressed_state().pending) return PathEnd::Done;
  const int32_t index = int32_t(op.argument);
  auto& stack = window_stack();
  if (index < 1 || index >= int32_t(stack.size())) return PathEnd::Done;
  const bool pressed = read_pointer_pos(nullptr, nullptr) != 0;
  raise_window_rec(index);
  if (index < int32_t(stack.size())) stack_focus_maintenance(stack[size_t(index)]);
  if (!pressed || object_drag_running() || held_object()) return PathEnd::Done;
  return dispatch_press(op, index);
}

void stack_focus_maintenance(window_rec& w) {
  if (!has_tree(w)) return;
  obj_rec* a = w.active_input;
  if (a && (!valid(a) || a->typ == QE_MAIN_MENU || a->typ == QE_SUB_MENU || a->typ == QE_FIRSTOBJECT ||
            (a->attr & kAttrHidden) || !obj_is_visible(a)))
    a = nullptr;
  if (!a) {
    a = find_focus_candidate(w.tree);
    if (a && valid(a) && a->typ != QE_FIRSTOBJECT) a->handle |= kHandleFocus;
  }
  w.active_input = a;
}

PathEnd stack_frame_path(StackOp& op) {
  static constexpr int32_t kCodes[] = {-9, -21, -10};
  const int32_t index = int32_t(op.argument);
  auto& stack = window_stack();
  if (op.mode < kStackMaximize || op.mode > kStackResize || index < 1 || index >= int32_t(stack.size()))
    return PathEnd::Done;
  const int32_t code = kCodes[op.mode - kStackMaximize];
  if (platform::Display* d = screen_state().display.get(); d && d->capture()) d->release_capture();
  window_rec& w = stack[size_t(index)];
  if (!has_tree(w)) return PathEnd::Done;
  if (w.focus_state == kMinimised && code != -21) return PathEnd::Done;
  op.index = index;
  serve_window_task(op, w);
  const PointerPosition p = pointer_position();
  int32_t x = p.x, y = p.y;
  const int32_t result = window_frame_action(&w, &x, &y, code, 1);
  if (result == kEventMinimized) {
    if (platform::Display* d = screen_state().display.get())
      d->show(platform::WindowId(w.window), platform::ShowCommand::Minimize);
    return PathEnd::Done;
  }
  op.code = result;
  return PathEnd::Post;
}

}  // namespace qe
