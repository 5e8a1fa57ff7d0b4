#include "server/core/window_raise.h"

#include <algorithm>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/key_windows.h"
#include "server/core/pointer_hover.h"
#include "server/core/request_loop.h"
#include "server/win32/desktop_icons.h"
#include "server/core/tasks.h"
#include "server/core/window_commands.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/forms/activation.h"
#include "server/forms/window_ops.h"
#include "server/forms/window_records.h"
#include "server/objects/resources.h"
#include "server/web/web_display.h"
#include "server/win32/display_open.h"
#include "server/win32/window_activation.h"
#include "server/win32/window_order.h"

namespace qe {
namespace {

constexpr int kFlagRaising = 19;
constexpr int kFlagKeepMaximised = 40;
constexpr int kFlagPointerClipped = 80;
constexpr int32_t kMaxTaskWindows = 50;
constexpr int32_t kEventRaiseTask = -70;
constexpr int32_t kDesktopRaised = 7;
constexpr int32_t kWebStack = 28;
constexpr int32_t kTaskbarHeight = 50;
constexpr uint32_t kAttrMaximised = 0x40, kAttrGeometryFromWindow = 0x20, kAttrTaskbar = 0x800;
constexpr int32_t kMinimised = 2;  // focus state

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }
platform::Display* display() { return screen_state().display.get(); }

// Flag 19 marks a raise under way; it goes on every way out.
class RaiseGuard {
 public:
  RaiseGuard() { set_state_flag(kFlagRaising); }
  ~RaiseGuard() { clear_state_flag(kFlagRaising); }
  RaiseGuard(const RaiseGuard&) = delete;
  RaiseGuard& operator=(const RaiseGuard&) = delete;
};

// The desktop's task bar (a full-width strip at the bottom edge) comes up
// only while its tree is shown.
bool hidden_taskbar(const window_rec& w) {
  if (!task_is_desktop(w.task) || !valid(w.tree) || !(w.tree->attr & kAttrTaskbar)) return false;
  const DisplaySize s = display_size();
  if (w.w < s.max_x || w.h >= kTaskbarHeight || w.y > 0) return false;
  return !obj_is_live(w.tree);
}

// The focus window's parent chain (ending at a record with window flag 0x02)
// reaches `window`: one of its attached windows has the focus already.
bool focus_hangs_on(const window_rec* focus, int32_t window) {
  const window_rec* f = focus;
  for (size_t steps = 0; f && steps < window_stack().size(); ++steps) {
    if ((f->flags & kWindowCycling) || f->parent <= 0) return false;
    if (f->parent == window && f->window != window) return true;
    f = find_window_by_handle(f->parent);
  }
  return false;
}

bool any_root_task_window() {
  for (const window_rec& w : window_stack())
    if (valid(w.tree) && w.task >= 0 && root_task_of(w.task) == w.task) return true;
  return false;
}

// The display stacks the windows of the records from `from` up in their
// order; owned windows stay above their owners, so the records follow the
// display's order afterwards.
void restack_from(size_t from) {
  platform::Display* d = display();
  if (!d) return;
  auto& stack = window_stack();
  for (size_t i = from; i < stack.size(); ++i)
    if (stack[i].window > 0) d->restack(platform::WindowId(stack[i].window), platform::Restack::Top);
  sort_windows_by_z_order();
}

// The records of `ids` (in that order) taken out and put back below the
// record of window `before_window` (0: on top); the display's stacking
// follows. The index of the first record moved.
int32_t move_records(const std::vector<int32_t>& ids, int32_t before_window) {
  auto& stack = window_stack();
  std::vector<window_rec> taken, rest;
  taken.reserve(ids.size());
  for (int32_t id : ids)
    for (size_t i = 1; i < stack.size(); ++i)
      if (stack[i].window == id) taken.push_back(stack[i]);
  for (const window_rec& w : stack)
    if (std::find(ids.begin(), ids.end(), w.window) == ids.end() || &w == &stack.front()) rest.push_back(w);
  size_t at = rest.size();
  if (before_window)
    for (size_t i = 1; i < rest.size(); ++i)
      if (rest[i].window == before_window) at = i;
  rest.insert(rest.begin() + ptrdiff_t(at), taken.begin(), taken.end());
  stack.swap(rest);
  restack_from(at);
  return int32_t(at);
}

// A focused window that allows cycling and the raised one change places.
void swap_records(int32_t raised, int32_t focused) {
  window_rec* a = find_window_by_handle(raised);
  window_rec* b = find_window_by_handle(focused);
  if (!a || !b) return;
  std::swap(*a, *b);
  auto& stack = window_stack();
  const size_t from = size_t(std::min(a, b) - stack.data());
  restack_from(from);
}

window_rec* focused_record() {
  for (window_rec& w : window_stack())
    if (w.focus_state == 1) return &w;
  return nullptr;
}

// Step 6: an iconic window is restored. While a client request runs the
// window is activated and becomes its task's last focused window; a raise of
// the server's own (a key, a press) only brings it to the top and leaves the
// activation to the display's focus change. The keyboard focus goes to it
// either way.
void bring_up(window_rec& w) {
  const bool activate = serving_states().executing;
  if (activate) task_last_focus(w.task) = w.window;
  if (platform::Display* d = display(); d && w.window > 0) {
    const auto st = d->state(platform::WindowId(w.window));
    if (st && st->minimized && w.focus_state == kMinimised) w.focus_state = 0;
    (void)activate_hwnd(platform::WindowId(w.window));
  }
  if (activate) SetActiveWindow(&w, 1);
}

void tell_tree_editor(const window_rec& w) {
  if (&w != &window_stack().back() || !task_is_named(w.task, u"QeTreeEd") || !valid(w.tree)) return;
  post_task_event(w.task, w.tree->name, kEventRaiseTask, -1, -1, -1, -1, -1, -1, -1, -1);
}

// The window that had the focus gets it back when nobody has it now; a task
// left without a focused window gets the raised one activated.
void settle_focus(const window_rec& raised, int32_t had_focus) {
  if (!focused_record()) {
    if (window_rec* before = find_window_by_handle(had_focus)) SetActiveWindow(before, 1);
    return;
  }
  const int32_t served = current_task();
  set_current_task(raised.task);
  const bool task_focused = find_task_focus_window() != nullptr;
  set_current_task(served);
  if (!task_focused)
    if (window_rec* w = find_window_by_handle(raised.window)) SetActiveWindow(w, 1);
}

std::u16string caption_of(int32_t task) {
  const task_entry* e = server_area().attached() ? server_area().entry(task) : nullptr;
  if (!e) return {};
  std::u16string text;
  for (const char* c = e->display; c < e->display + sizeof e->display && *c; ++c)
    text.push_back(char16_t(uint8_t(*c)));
  if (text.empty())
    for (const char16_t* c = e->name; c < e->name + 128 && *c; ++c) text.push_back(*c);
  return text;
}

}  // namespace

int32_t raise_window_rec(int32_t index) {
  auto& stack = window_stack();
  if (test_state_flag(kFlagRaising) || index < 1 || index >= int32_t(stack.size())) return 0;
  RaiseGuard guard;
  const window_rec raised = stack[size_t(index)];
  if (hidden_taskbar(raised)) return 0;
  int32_t first = 0, modal = 0;
  find_modal_window(&first, &modal);
  // A task showing no window comes up below the lowest modal window.
  int32_t below_modal = 0;
  if (!task_has_visible_window(raised.window) && modal > index && modal < int32_t(stack.size()))
    below_modal = stack[size_t(modal)].window;
  platform::WindowId grouped[kMaxTaskWindows];
  int32_t n = get_task_windows(raised.window, grouped, kMaxTaskWindows);
  std::vector<int32_t> ids(grouped, grouped + n);
  if (std::find(ids.begin(), ids.end(), raised.window) == ids.end()) ids.push_back(raised.window);
  window_rec* focus = focused_record();
  if (focus && std::find(ids.begin(), ids.end(), focus->window) != ids.end() && focus_hangs_on(focus, raised.window))
    return 0;
  const int32_t had_focus = focus ? focus->window : 0;
  const bool swap = focus && (focus->flags & kWindowCycling) && focus->window != raised.window;
  bool any_focused = false;
  for (window_rec& w : stack) {
    if (w.focus_state != 1) continue;
    any_focused = true;
    SetActiveWindow(&w, 0);
  }
  if (any_focused || any_root_task_window()) {
    // The raised window's own record goes last so that it ends on top of
    // its task's windows.
    ids.erase(std::remove(ids.begin(), ids.end(), raised.window), ids.end());
    ids.push_back(raised.window);
    if (swap)
      swap_records(raised.window, had_focus);
    else
      move_records(ids, below_modal);
    if (window_rec* w = find_window_by_handle(raised.window)) bring_up(*w);
  }
  if (const window_rec* w = find_window_by_handle(raised.window)) tell_tree_editor(*w);
  (void)notify_desktop(raised.task, kDesktopRaised);
  process_hover();
  settle_focus(raised, had_focus);
  (void)httpd_msg(0, kWebStack, 0);
  return 1;
}

int32_t maximize_window_rec(window_rec* w, int32_t mode) {
  if (!w || !valid(w->tree)) return 0;
  const int32_t window = w->window, task = w->task;
  const int32_t old_x = w->x, old_y = w->y;
  if (w->resource >= 0) rs_change(w->resource);
  obj_rec* tree = w->tree;
  if (platform::Display* d = display(); d && window > 0) {
    // The re-created window of old came up restored; ours is restored in place.
    if (const auto st = d->state(platform::WindowId(window)); st && st->minimized)
      d->show(platform::WindowId(window), platform::ShowCommand::Restore);
  }
  if (w->focus_state == kMinimised) w->focus_state = 0;
  if (mode == 1) {
    (void)maximize_window(w, nullptr);
  } else if (tree->attr & kAttrMaximised) {
    const bool keep = (tree->attr & kAttrTaskbar) || test_state_flag(kFlagKeepMaximised);
    (void)restore_window(w);
    if (keep) tree->attr |= kAttrMaximised;
  }
  tree->attr |= kAttrGeometryFromWindow;
  (void)update_window_geometry(tree);
  w = find_window_by_handle(window);
  if (!w) return 0;
  (void)free_icon(int32_t(w - window_stack().data()), 1);
  set_current_task(task);
  last_raised_window() = int32_t(window_stack().size()) - 1;
  if (task_entry* e = server_area().attached() ? server_area().entry(task) : nullptr) e->display_state = 0;
  w->recreation = 0;
  (void)regenerate_window(int32_t(w - window_stack().data()), -1, -1, -1, -1);
  platform::Display* d = display();
  if (d && window > 0) (void)d->set_title(platform::WindowId(window), caption_of(task));
  if (d && focus_window_switch() == 0) {
    (void)d->confine_pointer(nullptr);
    clear_state_flag(kFlagPointerClipped);
    const window_rec& top = window_stack().back();
    const DisplaySize s = display_size();
    d->warp_pointer({top.x + top.w / 2, s.max_y - (top.y + top.h / 2)});
  }
  window_stack().back().previous_x = old_x;
  window_stack().back().previous_y = old_y;
  return 0;
}

}  // namespace qe
