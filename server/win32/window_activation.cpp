#include "server/win32/window_activation.h"

#include "library/core/heap.h"
#include "server/core/event_queue.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/tooltip_window.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/forms/window_ops.h"
#include "server/forms/window_records.h"
#include "server/objects/object.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/win32/display_open.h"
#include "server/win32/keyboard.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

constexpr int32_t kMaxTaskWindows = 50;
constexpr uint32_t kAttrMaximized = 0x40;
constexpr int32_t kDisplayMinimized = 2;
constexpr int kFlagOuterSize = 126;
constexpr int32_t kFixedMinimum = 32;
constexpr int32_t kLargestSide = 32767;

platform::WindowId g_last_activated = 0;

bool has_tree(const window_rec& w) { return w.tree && _qe_addr_check(reinterpret_cast<intptr_t>(w.tree)); }


// How many windows the window's task shows, and whether one has the focus.
int32_t task_windows(platform::WindowId window, bool* any_focused, platform::WindowId* last) {
  platform::WindowId ids[kMaxTaskWindows];
  const int32_t n = get_task_windows(int32_t(window), ids, kMaxTaskWindows);
  const platform::WindowId focus = screen_state().display->focus();
  *any_focused = false;
  for (int32_t i = 0; i < n; ++i) *any_focused = *any_focused || (focus && ids[i] == focus);
  *last = n > 0 ? ids[n - 1] : 0;
  return n;
}

// A window of the running soft keyboard's task that has a parent window.
bool soft_keyboard_child(platform::WindowId window) {
  const window_rec* keyboard = running_soft_keyboard();
  const window_rec* w = keyboard ? find_window_by_handle(int32_t(window)) : nullptr;
  return w && w->task == keyboard->task && w->parent != 0;
}

}  // namespace

int32_t activate_hwnd(platform::WindowId window) {
  platform::Display* d = screen_state().display.get();
  if (!d) return 0;
  const auto state = d->state(window);
  if (!state) return 0;
  if (state->minimized) d->show(window, platform::ShowCommand::Restore);
  if (serving_states().executing) {
    d->activate(window);
    g_last_activated = window;
  } else {
    d->restack(window, platform::Restack::Top);
  }
  d->set_focus(window);
  return 1;
}

platform::WindowId last_activated_window() { return g_last_activated; }

int32_t post_window_event(int32_t resource, int32_t task, int32_t tree, int32_t code, int32_t key) {
  const int32_t former = current_rsc();
  if (resource >= 0) rs_change(resource);
  const int32_t r = post_task_event(task, tree, code, key, -1, -1, -1, -1, -1, -1, -1);
  if (resource >= 0) rs_change(former);
  return r;
}

int32_t mouse_activation(platform::WindowId window, int32_t button) {
  (void)button;  // the press itself goes on through the pointer handling
  platform::Display* d = screen_state().display.get();
  if (!d) return kMouseNoActivate;
  const auto state = d->state(window);
  // The tooltip shows beside the window it helps with and never takes its
  // place; nor does a window the soft keyboard opened over another.
  if (!state || (window && window == platform::WindowId(tooltip_window())) || soft_keyboard_child(window))
    return kMouseNoActivate;
  if (state->minimized) return kMouseActivate;
  bool any_focused = false;
  platform::WindowId last = 0;
  task_windows(window, &any_focused, &last);
  if (is_last_owned_window(window)) {
    activate_hwnd(window);
    return kMouseActivate;
  }
  if (!any_focused && last) activate_hwnd(last);
  return kMouseNoActivateEat;
}

int32_t system_command(platform::WindowId window, SysCommand cmd) {
  platform::Display* d = screen_state().display.get();
  window_rec* w = find_window_by_handle(int32_t(window));
  if (!d || !w) return -1;
  const bool zoomed = has_tree(*w) && (w->tree->attr & kAttrMaximized);
  if (cmd == SysCommand::Minimize) {
    w->display_state = kDisplayMinimized;
    post_window_event(w->resource, w->task, event_tree_of(*w), kEventMinimized, -1);
    return 1;
  }
  bool any_focused = false;
  platform::WindowId last = 0;
  const int32_t shown = task_windows(window, &any_focused, &last);
  const bool changes = cmd == SysCommand::Maximize ? !zoomed : zoomed;
  // The server's own focus record: the display may have focused the window
  // as it changed its state.
  const bool refused = (changes && w->focus_state != 1 && shown > 1) ||
                       (cmd == SysCommand::Maximize && has_tree(*w) && w->tree->event_mode != 0);
  if (refused) {
    // The display acted already: put its state back.
    d->show(window, cmd == SysCommand::Maximize ? platform::ShowCommand::Restore : platform::ShowCommand::Maximize);
    return 0;
  }
  if (has_tree(*w)) {
    if (cmd == SysCommand::Maximize) w->tree->attr |= kAttrMaximized;
    else w->tree->attr &= ~kAttrMaximized;
  }
  post_window_event(w->resource, w->task, event_tree_of(*w),
                    cmd == SysCommand::Maximize ? kEventMaximized : kEventNormalized, -1);
  w->display_state = w->display_state == kDisplayMinimized ? 0 : 1;
  return 1;
}

int32_t window_min_track_size(platform::WindowId window, int32_t* width, int32_t* height) {
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;) {
    const window_rec& w = stack[i];
    if (w.window != int32_t(window)) continue;
    if (!has_tree(w) || w.tree->typ != QE_FIRSTOBJECT) return 0;
    const int32_t former = current_rsc();
    if (w.resource >= 0) rs_change(w.resource);
    const int was = test_state_flag(kFlagOuterSize);
    set_state_flag(kFlagOuterSize);
    const int32_t ok = window_outer_size(w.tree, width, height);
    if (!was) clear_state_flag(kFlagOuterSize);
    if (w.resource >= 0) rs_change(former);
    return ok ? 1 : 0;
  }
  return 0;
}

SizeLimits window_size_limits(platform::WindowId window) {
  SizeLimits limits;
  platform::Display* d = screen_state().display.get();
  const int32_t index = window_record_index(window);
  const auto client = d ? d->client_rect(window) : std::nullopt;
  if (!client) return limits;
  // The limits are given ahead, for the user's resizes: those never run
  // while the server draws, so the drawing flag (set while a window is
  // opened) does not count here.
  const bool fixed = index >= 0 && window_records().records[index].opened_with_tree;
  const window_rec* w = find_window_by_handle(int32_t(window));
  if (fixed) {
    limits.apply = true;
    // A window opened for a tree takes its stack record after the opening.
    if ((w && has_tree(*w)) || (!w && window_records().opening_tree)) {
      limits.min = {kFixedMinimum, kFixedMinimum};
      limits.max = {kLargestSide, kLargestSide};
    } else {
      limits.min = limits.max = {int32_t(client->width()), int32_t(client->height())};
    }
    return limits;
  }
  int32_t width = 0, height = 0;
  if (!window_min_track_size(window, &width, &height)) return limits;
  limits.apply = true;
  limits.min = {width, height};
  limits.max = {kLargestSide, kLargestSide};
  return limits;
}

bool apply_size_limits(platform::WindowId window) {
  const SizeLimits limits = window_size_limits(window);
  return limits.apply && screen_state().display->set_size_limits(window, limits.min, limits.max);
}

}  // namespace qe
