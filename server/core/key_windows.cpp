#include "server/core/key_windows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/event_queue.h"
#include "server/core/focus_rules.h"
#include "server/core/key_rows_objects.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_input.h"
#include "server/core/special_keys.h"
#include "server/core/window_commands.h"
#include "server/core/window_raise.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/object_event.h"
#include "server/forms/window_records.h"
#include "server/objects/resources.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr int kFlagModal = 8, kFlagKeyboardFollows = 33;
constexpr int32_t kMaxTaskWindows = 50;
constexpr uint32_t kSwitcherMs = 1000;
constexpr int32_t kEventKey = -26, kEventClose = -8, kEventEnd = -7, kEventNormalised = -29;
constexpr int32_t kCtrlTab = 0x20009, kCtrlBacktab = 0x2001D, kAltAlone = 0x10000;
constexpr int32_t kAltTab = 0x10009, kAltBacktab = 0x1001D;
constexpr int32_t kAltF3 = 0x410003, kAltF4 = 0x410004, kAltF5 = 0x410005, kAltF9 = 0x410009, kAltF10 = 0x41000A;
constexpr int32_t kAltLeft = 0x810008, kAltUp = 0x81000B, kAltRight = 0x81000C, kAltDown = 0x810016;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr int16_t kElementsMinimise = 0x2000;
constexpr int16_t kList = 7, kSelectBox = 8, kCombo = 34;
constexpr int32_t kMinimised = 2;  // focus state

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }
platform::Display* display() { return screen_state().display.get(); }
int32_t index_of(const window_rec* w) { return w ? int32_t(w - window_stack().data()) : -1; }

int32_t post(const window_rec& w, int32_t code, int32_t key, int32_t dest_name = -1) {
  post_task_event(w.task, event_tree_of(w), code, key, -1, -1, -1, dest_name, -1, -1, -1);
  return code;
}

// The windows grouped with the record's window, lowest first.
std::vector<int32_t> task_windows(const window_rec& w) {
  platform::WindowId ids[kMaxTaskWindows];
  const int32_t n = get_task_windows(w.window, ids, kMaxTaskWindows);
  return std::vector<int32_t>(ids, ids + std::max(n, 0));
}

window_rec* last_task_window(const window_rec& w) {
  const std::vector<int32_t> ids = task_windows(w);
  return ids.empty() ? nullptr : find_window_by_handle(ids.back());
}

// While the keyboard follows the pointer: the last window of the task whose
// window lies under it.
window_rec* window_under_pointer() {
  const PointerPosition& p = pointer_position();
  const int32_t index = window_index_at_point(p.x, p.y);
  if (index < 1) return nullptr;
  window_rec& under = window_stack()[size_t(index)];
  window_rec* last = last_task_window(under);
  return last ? last : &under;
}

bool resource_named(int32_t resource, const char* name) {
  const rsc_rec* r = resource >= 0 ? rsc_slot(resource) : nullptr;
  return r && r->name && std::strcmp(r->name, name) == 0;
}

window_rec* topmost_desktop_window() {
  return topmost_window([](const window_rec& w) { return task_is_desktop(w.task); });
}

// For a while after the task switcher was on top, keys go to the desktop.
window_rec* switcher_window(window_rec* w) {
  uint32_t& noted = task_switcher_time();
  const auto& stack = window_stack();
  const uint32_t now = qe_get_ticks();
  if (!stack.empty() && resource_named(stack.back().resource, "QeTaskSwitcher")) noted = now ? now : 1;
  if (!noted) return w;
  const bool held = !w || !valid(w->tree) || task_is_desktop(w->task);
  window_rec* desk = topmost_desktop_window();
  if (!desk || (now - noted >= kSwitcherMs && !held)) {
    noted = 0;
    return w;
  }
  return desk;
}

window_rec* object_window(intptr_t argument) {
  obj_rec* o = reinterpret_cast<obj_rec*>(argument);
  if (!valid(o)) return nullptr;
  obj_rec* head = tree_head(o);
  for (window_rec& w : window_stack())
    if (w.tree == head) return &w;
  return nullptr;
}

// Ctrl+Tab and Ctrl+Backtab: the next window of the task's cycle comes up.
void cycle_windows(window_rec& w, int32_t key) {
  const std::vector<int32_t> ids = task_windows(w);
  if (ids.size() < 2) return;
  auto& stack = window_stack();
  const int32_t count = int32_t(stack.size());
  int32_t first = 0, modal = 0;
  find_modal_window(&first, &modal);
  const int32_t below = modal >= count || task_has_visible_window(w.window) ? count - 1 : modal - 1;
  if (below < 1) return;
  const window_rec& b = stack[size_t(below)];
  if ((b.flags & kWindowModal) || !valid(b.tree) || !((b.flags & kWindowCycling) || test_state_flag(kFlagModal)))
    return;
  std::vector<int32_t>& cycle = window_cycle();
  if (cycle.empty()) {
    // The cycle starts at the key's window, so that the first key already
    // brings another window up, whether the window is owned or not.
    cycle = ids;
    const auto own = std::find(cycle.begin(), cycle.end(), w.window);
    if (own != cycle.end()) std::rotate(cycle.begin(), own, cycle.end());
  }
  if (key == kCtrlTab)
    std::rotate(cycle.rbegin(), cycle.rbegin() + 1, cycle.rend());
  else
    std::rotate(cycle.begin(), cycle.begin() + 1, cycle.end());
  if (window_rec* target = find_window_by_handle(cycle.front())) raise_window_rec(index_of(target));
}

bool iconic(const window_rec& w) {
  if (w.focus_state == kMinimised) return true;
  const platform::Display* d = display();
  const auto st = d && w.window > 0 ? d->state(platform::WindowId(w.window)) : std::nullopt;
  return st && st->minimized;
}

// Alt+F5: a maximised window is restored by its frame, an iconic one in place.
int32_t restore_key(window_rec& w, int32_t key) {
  if (!iconic(w)) {
    if (w.tree->attr & kAttrMaximised) return window_stack_op(kStackMaximize, index_of(&w));
    return -1;
  }
  maximize_window_rec(&w, 0);
  return post(window_stack().back(), kEventNormalised, key);
}

// Alt+arrows: a list's or combo box's event procedure gets Alt+UP and
// Alt+DOWN; others are swallowed while the active object is shown.
bool alt_arrow(window_rec& w, int32_t key, int32_t* code) {
  obj_rec* active = valid(w.active_input) ? w.active_input : nullptr;
  const bool list = active && (active->typ == kList || active->typ == kSelectBox || active->typ == kCombo);
  if (list && (key == kAltUp || key == kAltDown)) {
    read_input_record();
    int32_t x = 0, y = 0;
    object_centre(active, &x, &y);
    const int32_t r = ObjectEventProc(w.tree, x, y, key);
    if (r >= 0) *code = post(w, r, key, r);
    return true;
  }
  if (!active || !obj_is_visible(active)) return false;
  read_input_record();
  return true;
}

// A message box waits for its answer in its task's own loop, which only
// the box's window answers properly (Return as its default button): while
// one stands above the key's window of the same task, the key is the box's,
// wherever the display left the focus.
window_rec* box_over(window_rec* w) {
  if (!w) return w;
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;) {
    window_rec& b = stack[i];
    if (&b == w) return w;
    if ((b.flags & kWindowDialog) && b.task == w->task && valid(b.tree)) return &b;
  }
  return w;
}

}  // namespace

int32_t& focus_window_switch() {
  static int32_t value = test_state_flag(kFlagKeyboardFollows) ? 0 : 1;
  return value;
}

uint32_t& task_switcher_time() {
  static uint32_t noted = 0;
  return noted;
}

window_rec* key_window(int32_t mode, intptr_t argument) {
  if (mode == kStackInjectKey) return object_window(argument);
  window_rec* w = focus_window_switch() == 0 ? window_under_pointer() : nullptr;
  if (!w) w = find_focus_window();
  if (w && mode == kStackDispatch && test_state_flag(kFlagModal) && task_windows(*w).size() >= 2)
    w = last_task_window(*w);
  return switcher_window(box_over(w));
}

void key_without_window(bool bottom_record) {
  const int32_t key = read_input_record() & ~kInputMarker;
  if (start_function_key_program(key) == -1 || bottom_record) return;
  const int32_t desk = find_desktop_task();
  if (desk <= 0) return;
  const window_rec* w = topmost_desktop_window();
  post_task_event(desk, w ? event_tree_of(*w) : -1, kEventKey, key, -1, -1, -1, -1, -1, -1, -1);
}

bool window_key(window_rec& w, int32_t key, int32_t* code) {
  *code = -1;
  switch (key) {
    case kCtrlTab:
    case kCtrlBacktab:
      read_input_record();
      cycle_windows(w, key);
      return true;
    case kAltAlone:
      read_input_record();
      if (task_switcher_time()) {
        task_switcher_time() = 0;
        if (find_desktop_task() > 0) *code = post(w, kEventEnd, key);
      }
      return true;
    case kAltTab:
    case kAltBacktab:
    case kAltF3:
      read_input_record();
      *code = window_stack_op(kStackRaise, index_of(&w));
      return true;
    case kAltF4:
      read_input_record();
      if (platform::Display* d = display(); d && d->capture()) d->release_capture();
      *code = post(w, kEventClose, key);
      return true;
    case kAltF5:
      read_input_record();
      *code = restore_key(w, key);
      return true;
    case kAltF9:
      read_input_record();
      if ((w.tree->elements & kElementsMinimise) && display() && w.window > 0)
        display()->show(platform::WindowId(w.window), platform::ShowCommand::Minimize);
      return true;
    case kAltF10:
      read_input_record();
      *code = window_stack_op(kStackMaximize, index_of(&w));
      return true;
    case kAltLeft:
    case kAltUp:
    case kAltRight:
    case kAltDown: return alt_arrow(w, key, code);
    default: return false;
  }
}

}  // namespace qe
