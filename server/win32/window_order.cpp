#include "server/win32/window_order.h"

#include <algorithm>
#include <unordered_map>

#include "server/core/modal_focus.h"
#include "platform/version_profile.h"
#include "server/core/pointer_input.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack_op.h"
#include "server/forms/standin_form_open.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/draw_targets.h"
#include "server/win32/window_activation.h"
#include "server/win32/window_proc.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

constexpr int kFlagRequestsBlocked = 7;
constexpr int kFlagServingNow = 25;
constexpr int32_t kMaxMoveNesting = 2;
constexpr int32_t kMaxServedPerPump = 5;
constexpr int32_t kEventClose = -8;
constexpr uint32_t kWindowNoTakeBack = 0x10000;

int32_t g_move_depth = 0;
bool g_pump_active = false;
int32_t g_pump_served = 0;

bool take_and_run_request() {
  int32_t task = -1;
  take_pending_requests(&task);
  if (task < 0) return false;
  run_task_request(task);
  return true;
}

bool event_procedure_runs() {
  const ServingStates& st = serving_states();
  return st.button_interaction || st.text_list_interaction || st.interaction_object;
}

}  // namespace

int32_t window_dc_index(platform::WindowId window) {
  const WindowRecords& r = window_records();
  if (r.count < 2) return 0;
  const int32_t top = r.count - 1;
  for (int32_t i = 0; i < top; ++i)
    if (r.records[i].window == window) return i;
  return top;
}

int32_t compare_z_order(int32_t rank_a, int32_t rank_b) { return rank_a < rank_b ? -1 : rank_a > rank_b ? 1 : 0; }

void sort_windows_by_z_order() {
  ScreenState& s = screen_state();
  auto& stack = window_stack();
  if (!s.display || stack.size() < 3) return;
  std::unordered_map<int32_t, int32_t> rank;
  int32_t next = 0;
  for (platform::WindowId w : s.display->stacking_order()) rank[int32_t(w)] = ++next;
  auto rank_of = [&](const window_rec& w) {
    auto it = rank.find(w.window);
    return it == rank.end() ? 0 : it->second;
  };
  // The hidden server window keeps index 0 whatever its place on screen.
  std::stable_sort(stack.begin() + 1, stack.end(), [&](const window_rec& a, const window_rec& b) {
    return compare_z_order(rank_of(a), rank_of(b)) < 0;
  });
}

MoveNesting::MoveNesting() { ++g_move_depth; }
MoveNesting::~MoveNesting() { --g_move_depth; }
int32_t MoveNesting::depth() { return g_move_depth; }

int32_t move_window_guarded(platform::WindowId window, int32_t x, int32_t y, int32_t w, int32_t h, bool repaint) {
  ScreenState& s = screen_state();
  if (!s.display || g_move_depth >= kMaxMoveNesting) return 0;
  MoveNesting nesting;
  (void)repaint;  // the display repaints what a move uncovers
  return s.display->set_geometry(window, platform::Rect::from_xywh(x, y, std::max(w, 1), std::max(h, 1))) ? 1 : 0;
}

GuardedPump::GuardedPump() : outer_active_(g_pump_active), outer_count_(g_pump_served) {
  g_pump_active = true;
  g_pump_served = 0;
}
GuardedPump::~GuardedPump() {
  g_pump_active = outer_active_;
  g_pump_served = outer_count_;
}

std::function<bool()>& serve_one_request() {
  static std::function<bool()> serve = take_and_run_request;
  return serve;
}

int32_t serve_requests_now() {
  if (drawing_to_shadow() || test_state_flag(kFlagServingNow)) return 0;
  set_state_flag(kFlagServingNow);
  int32_t ran = 0;
  const bool blocked = test_state_flag(kFlagRequestsBlocked) || event_procedure_runs() || test_state_flag(kFlagNoSort);
  if (!blocked && !(g_pump_active && g_pump_served >= kMaxServedPerPump)) {
    if (g_pump_active) ++g_pump_served;
    set_state_flag(kFlagRequestsBlocked);
    ran = serve_one_request()() ? 1 : 0;
    clear_state_flag(kFlagRequestsBlocked);
  }
  clear_state_flag(kFlagServingNow);
  return ran;
}

void redraw_window_frame(platform::WindowId window) {
  // The frame lies outside the client area the server draws: only the
  // platform can draw it again, and a 1 x 1 invalidation makes it do so.
  platform::Display* d = screen_state().display.get();
  if (!d) return;
  const platform::Rect corner = platform::Rect::from_xywh(0, 0, 1, 1);
  d->invalidate(window, &corner);
}

int32_t flat_menus_active() {
  const ScreenState& s = screen_state();
  return s.bits > 15 && s.flat_menus && platform::flat_menus(s.bits) ? 1 : 0;
}

void check_popup_focus(platform::WindowId losing, platform::WindowId gaining) {
  ScreenState& s = screen_state();
  if (!s.display || window_proc_state().popup_capture) return;
  if (!losing) losing = s.display->focus();
  auto& stack = window_stack();
  if (!gaining && !serving_states().frame_action) {
    const platform::WindowHit hit = s.display->window_at(s.display->pointer_position());
    const window_rec* under = hit.kind == platform::HitKind::Own ? find_window_by_handle(int32_t(hit.window)) : nullptr;
    if (under && (under->flags & kWindowPopup)) return;
  }
  const obj_rec* opening = window_records().opening_tree;
  for (size_t i = stack.size(); i-- > 1;) {
    window_rec& w = stack[i];
    if (w.window != int32_t(losing) || !(w.flags & kWindowPopup) || (opening && w.tree == opening)) continue;
    if (find_child_window(&w)) continue;
    w.flags &= ~kWindowPopup;
    post_window_event(w.resource, w.task, event_tree_of(w), kEventClose, pointer_state().button_code);
    return;
  }
  for (size_t i = 1; i + 1 < stack.size(); ++i) {
    if (stack[i].window != int32_t(losing)) continue;
    const window_rec& above = stack[i + 1];
    if ((above.flags & (kWindowModal | kWindowPopup)) && !(above.flags & kWindowNoTakeBack) &&
        above.window != int32_t(gaining))
      refocus_modal_window();
    return;
  }
}

}  // namespace qe
