#include "server/win32/window_proc_rows.h"

#include "library/core/heap.h"
#include "server/core/pointer_hover.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/window_stack.h"
#include "server/forms/activation.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "server/win32/keyboard.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/system_colors.h"
#include "server/win32/touch_tables.h"
#include "server/win32/window_order.h"
#include "server/win32/window_proc.h"
#include "server/win32/windows.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

constexpr int kFlagWholeWindow = 15;
constexpr int kFlagRefocus = 162;
constexpr int kFlagRubberBand = 61;
constexpr uint32_t kHandleInputFocus = 0x400;
constexpr int32_t kMaxTaskWindows = 50;
constexpr int32_t kSmallSquare = 60;
constexpr uint32_t kIdleTimer = 1;
constexpr uint32_t kIdleTimerMs = 10;

bool has_tree(const window_rec& w) { return w.tree && _qe_addr_check(reinterpret_cast<intptr_t>(w.tree)); }

int32_t index_from_bottom(platform::WindowId window) {
  const auto& stack = window_stack();
  for (size_t i = 0; i < stack.size(); ++i)
    if (stack[i].window == int32_t(window)) return int32_t(i);
  return -1;
}

bool opening_window() {
  const WindowRecords& r = window_records();
  return r.opening_tree || (r.open_close && !r.closing);
}

bool closing_window() { return window_records().closing != 0; }

void mark_input_object(window_rec* w) {
  if (w && has_tree(*w) && w->active_input) w->active_input->handle |= kHandleInputFocus;
}

// WM_ENTERIDLE: a short timer only to wake the event wait.
void enter_idle(platform::WindowId window) {
  ScreenState& s = screen_state();
  if (s.loop) s.loop->set_timer(window, kIdleTimer, kIdleTimerMs);
}

// WM_ACTIVATE.
void activate_row(const platform::Event& e) {
  platform::Display* d = screen_state().display.get();
  const auto st = d->state(e.window);
  if (test_state_flag(kFlagWholeWindow) || !st || st->minimized || !st->visible || opening_window()) return;
  const int32_t index = index_from_bottom(e.window);
  if (index < 1) return;
  window_rec* w = &window_stack()[size_t(index)];
  platform::WindowId ids[kMaxTaskWindows];
  if (has_tree(*w) && get_task_windows(w->window, ids, kMaxTaskWindows) > 0) {
    // The frame's activation ran first: a window already in the state it
    // asks for is not activated twice (the client would hear it twice).
    if (!e.gained) {
      if (w->focus_state != 0) SetActiveWindow(w, 0);
      return;
    }
    const int32_t last = task_active_window(w->task);
    window_rec* other = last && last != w->window ? find_window_by_handle(last) : nullptr;
    if (!e.by_user && other && other->task == w->task) {
      d->set_focus(platform::WindowId(other->window));
      mark_input_object(other);
      SetActiveWindow(other, 1);
    } else {
      mark_input_object(w);
      if (w->focus_state != 1) SetActiveWindow(w, 1);
      d->set_focus(e.window);
    }
    process_hover();
    return;
  }
  if (!has_tree(*w) && !closing_window()) {
    window_proc_state().pending_activation = index;
    enter_idle(e.window);
  }
}

bool pointer_over_server_window() {
  platform::Display* d = screen_state().display.get();
  return d->window_at(d->pointer_position()).kind == platform::HitKind::Own;
}

}  // namespace

int32_t frame_activation(platform::WindowId window, bool active, platform::WindowId other, bool by_click) {
  ScreenState& s = screen_state();
  platform::Display* d = s.display.get();
  const bool opening = opening_window();
  // The tooltip of the window that was active goes with the activation.
  if (!closing_window() && !window_records().opening_tree && tooltip_record() && tooltip_record()->shown)
    show_tooltip(0);
  if (!active && (window_proc_state().popup_capture || running_soft_keyboard() ||
                  (opening && test_state_flag(kFlagWholeWindow)))) {
    if (!opening && !pointer_over_server_window()) set_state_flag(kFlagRefocus);
    return 0;
  }
  if (test_state_flag(kFlagRubberBand)) return 0;
  const int32_t index = index_from_bottom(window);
  window_rec* w = index >= 1 ? &window_stack()[size_t(index)] : nullptr;
  if (!active) {
    if (w && !test_state_flag(kFlagWholeWindow)) {
      if (s.palette_display) {
        select_palette(window, windows_palette().handle, false);
        realize_palette();
      }
      SetActiveWindow(w, 0);
    }
    return kHtDefault;
  }
  const int32_t record = window_record_index(window);
  if ((record > 0 && window_records().records[record].aux_mode) || opening) return 0;
  if (!w || !has_tree(*w)) return 1;
  const auto st = d->state(window);
  const window_rec* from = other ? find_window_by_handle(int32_t(other)) : nullptr;
  const bool small_square = w->w == w->h && w->w <= kSmallSquare;
  // A press from elsewhere that activated the window brings its task up
  // (the left button is held only by that press then).
  if (by_click && st && !st->minimized && (!from || from->task != w->task) && !small_square &&
      (pointer_button_word() & kButtonLeft)) {
    raise_task_window(w->window);
    w = find_window_by_handle(int32_t(window));  // raising reorders the stack
    if (w) SetActiveWindow(w, 1);
    return 1;
  }
  SetActiveWindow(w, 1);
  return 1;
}

int32_t query_new_palette(platform::WindowId window) {
  ScreenState& s = screen_state();
  if (closing_window()) return 0;
  const auto& stack = window_stack();
  if (!stack.empty() && (stack.back().flags & kWindowModal)) return kHtDefault;
  if (!s.palette_display) return 0;
  const auto before = s.display->system_palette();
  select_palette(window, windows_palette().handle, false);
  realize_palette();
  const auto after = s.display->system_palette();
  int32_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += before[i] == after[i] ? 0 : 1;
  if (changed)
    for (size_t i = 1; i < stack.size(); ++i) s.display->invalidate(platform::WindowId(stack[i].window));
  return changed;
}

void on_activate(const platform::Event& e) {
  // An activation that a later one undid already is stale: acting on it
  // would take the activation back, and two such would chase each other.
  const platform::Display* d = screen_state().display.get();
  if ((d->active() == e.window) != e.gained) return;
  frame_activation(e.window, e.gained, e.other, e.by_user);
  activate_row(e);
  if (e.gained && screen_state().palette_display) query_new_palette(e.window);
}

void on_focus(const platform::Event& e) {
  if (e.gained) return;  // WM_SETFOCUS: nothing of the server's
  screen_state().display->confine_pointer(nullptr);  // confinement ends with the focus
  if (window_records().open_close) return;
  check_popup_focus(e.window, e.other);
  // The focus went to no server window: the top window is no longer active.
  if (!e.other || !find_window_by_handle(int32_t(e.other))) {
    auto& stack = window_stack();
    if (stack.size() > 1) SetActiveWindow(&stack.back(), 0);
  }
  check_soft_keyboard(kWmKillFocus, int32_t(e.other));
}

void on_timer(const platform::Event& e) {
  ScreenState& s = screen_state();
  if (s.loop) s.loop->kill_timer(e.window, e.timer);
}

void on_destroyed(const platform::Event& e) {
  const TouchState& t = touch_state();
  for (int32_t i = 0; i < t.active_count; ++i)
    if (t.active[i].window == int32_t(e.window)) {
      remove_active_pointer(t.active[i].id);
      return;
    }
}

void settings_changed() {
  ScreenState& s = screen_state();
  if (!s.display) return;
  WindowProcState& st = window_proc_state();
  const int32_t flat = flat_menus_active();
  const int depth = s.display->screen().depth;
  if ((s.xp_or_later && flat != st.flat_menus) || depth != s.bits) {
    s.bits = depth;
    choose_theme();
  }
  update_screen_geometry();
  apply_system_colors();
  st.flat_menus = flat;
}

void on_palette_changed(const platform::Event& e) {
  ScreenState& s = screen_state();
  // The server's own realizing changes nothing further.
  const bool ours = e.window && (window_record_index(e.window) >= 0 || find_window_by_handle(int32_t(e.window)));
  if (!s.palette_display || ours) return;
  sync_system_palette();
  const auto& stack = window_stack();
  for (size_t i = 1; i < stack.size(); ++i)
    if (!has_tree(stack[i])) s.display->invalidate(platform::WindowId(stack[i].window));
}

}  // namespace qe
