#include "server/core/poll_input.h"

#include <cstdlib>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/handlers.h"
#include "server/core/main_loop.h"
#include "server/core/pending_press.h"
#include "server/core/pointer_hit.h"
#include "server/core/pointer_hover.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/request_loop.h"
#include "server/forms/gestures.h"
#include "server/core/server.h"
#include "server/core/standin_stack_paths.h"
#include "server/core/window_stack_op.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/areas.h"
#include "server/forms/draw_env.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/text/caret.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_poll.h"
#include "server/win32/pointer_proc.h"

namespace qe {
namespace {

constexpr uint32_t kLeftBit = 1, kMiddleBit = 2, kRightBit = 4;
constexpr uint32_t kSuperviseMs = 100;
constexpr uint32_t kDefaultDoubleClickMs = 400;
constexpr int32_t kDoubleClick = 4;
constexpr int32_t kTouchedObject = 0x1000;
constexpr int32_t kAnyTask = 0x1, kAbsolute = 0x4, kButtonCode = 0x10;

uint32_t g_last_supervision = 0;
bool g_hover_seen = false;
int32_t g_hover_x = 0, g_hover_y = 0;

bool button_down() { return pointer_button_word() & (kLeftBit | kMiddleBit | kRightBit); }

bool input_fifo_has_record() { return peek_input_code() != -1; }

// Step 2: the pointer procedure from what the input layer has waiting.
bool choose_procedure() {
  PointerState& s = pointer_state();
  if (input_fifo_has_record()) {
    s.mode = kPointerThird;
    return true;
  }
  switch (poll_pointer_state()) {
    case kMouseInput:
      if (s.mode != kPointerMouse) {
        s.mode = kPointerMouse;
        poll_pointer_state();
        pointer_button_word() &= ~kLeftBit;
      }
      return true;
    case kKeyInput:
      s.mode = kPointerThird;
      return true;
    case kTouchInput:
      if (!(s.mode == kPointerMouse && (pointer_button_word() & kLeftBit))) s.mode = kPointerTouch;
      return true;
    default:
      if (button_down()) return true;
      if (input_fifo_has_record()) {
        s.mode = kPointerThird;
        return true;
      }
      return false;
  }
}

// Step 3: hover between presses.
void hover_step() {
  const platform::Display* d = screen_state().display.get();
  const bool captured = d && d->capture();
  const int32_t mode = pointer_mode();
  if (captured || (tooltip_record() && tooltip_record()->shown) || mode == kPointerTouch || mode == kPointerThird) {
    if (tooltip_record()) process_hover();
    return;
  }
  int32_t x = 0, y = 0;
  pointer_screen_pos(&x, &y);
  if (g_hover_seen && x == g_hover_x && y == g_hover_y) {
    if (tooltip_record()) process_hover();
    return;
  }
  g_hover_seen = true;
  g_hover_x = x;
  g_hover_y = y;
  if (hover_suppressed() || (pointer_button_word() & kLeftBit)) return;
  // Hover looks at where the pointer is now, before the pump catches up.
  PointerPosition& p = pointer_position();
  const PointerPosition saved = p;
  p.x = x;
  p.y = y;
  process_hover();
  p = saved;
}

int32_t top_window() {
  const auto& stack = window_stack();
  return stack.size() > 1 ? stack.back().window : -1;
}

}  // namespace

bool poll_input() {
  const uint32_t now = qe_get_ticks();
  if (now - g_last_supervision > kSuperviseMs) {
    g_last_supervision = now;
    supervise_tasks();
  }
  const platform::Display* d = screen_state().display.get();
  const platform::WindowId capture_before = d ? d->capture() : 0;
  const int32_t rsc = current_rsc();
  draw_env* env = alloc_env();
  bool input = choose_procedure();
  if (button_down() || object_drag_running()) input = true;
  hover_step();
  // A capture lost under a held button goes to the top window; one ended
  // by the release stays ended: held on, it would take the next press
  // from a window opened meanwhile (a dialog a double click opens).
  constexpr uint32_t kHeld = platform::kMkLButton | platform::kMkMButton | platform::kMkRButton;
  if (d && capture_before && !d->capture() && (d->pointer_buttons() & kHeld) && top_window() > 0)
    screen_state().display->capture_pointer(platform::WindowId(top_window()));
  free_env(env);
  rs_change(rsc);
  return input;
}

bool poll_input_keep_objs(obj_rec** first, obj_rec** second, int32_t* distance) {
  obj_rec* tree = first && *first ? tree_head(*first) : nullptr;
  const int32_t tree_number = tree ? tree->name : -1;
  const int32_t a = first && *first ? (*first)->name : -1;
  const int32_t b = second && *second ? (*second)->name : -1;
  const bool input = poll_input();
  if (tree_number >= 0) {
    if (first && a >= 0) *first = find_obj(tree_number, a);
    if (second && b >= 0) *second = find_obj(tree_number, b);
  }
  if (distance) *distance = first && second && *first && *second ? int32_t(*second - *first) : 0;
  return input;
}

bool& gesture_pump_requested() {
  static bool requested = false;
  return requested;
}

void run_gesture_pump() {
  ServingStates& s = serving_states();
  const bool was_running = s.gesture_pump;
  s.gesture_pump = true;
  // A release that never comes (a lost event) must not hold the server.
  const uint32_t start = qe_get_ticks();
  while (qe_get_ticks() - start < kGesturePumpLimitMs) {
    const int32_t mode = pointer_mode();
    if (mode != kPointerMouse && mode != kPointerThird && mode != kPointerTouch) break;
    int32_t x = 0, y = 0;
    if (!pump_pointer_events(&x, &y, mode)) break;
    wait_for_event(-1);
    (void)poll_input();
    if (classify_gesture() == kGestureZoom) break;
  }
  s.gesture_pump = was_running;
  gesture_pump_requested() = false;
}

int poll_input_step() {
  if (!poll_input()) return 0;
  const int32_t result = window_stack_op(0, 0);
  serving_states().popup_refused = false;
  if (gesture_pump_requested()) run_gesture_pump();
  if (result == -1 && button_down()) wait_for_event(-2);
  return 1;
}

uint32_t& last_double_click() {
  static uint32_t t = 0;
  return t;
}

bool wait_double_click(int32_t x, int32_t y, int32_t* left, int32_t* right, int32_t* middle) {
  const uint32_t dt = server_state().double_click_ms > 0 ? uint32_t(server_state().double_click_ms)
                                                          : kDefaultDoubleClickMs;
  bool dbl = false, released = false;
  const PointerTrail& trail = pointer_trail();
  while (trail.samples && trail.count > 0 && qe_get_ticks() - uint32_t(trail.samples[0].tick) < dt) {
    int32_t px = x, py = y;
    const bool held = pump_pointer_events(&px, &py, pointer_mode()) != 0;
    released = released || !held;
    // A press that moves away before it is let go is a drag: no double click
    // can follow at the same place.
    if (held && !released && (std::abs(px - x) > point_tolerance() || std::abs(py - y) > point_tolerance())) break;
    const int32_t gesture = classify_gesture();
    if (gesture != 0) {
      dbl = gesture == kDoubleClick;
      break;
    }
    if (gesture_pump_requested()) continue;
    if (poll_pointer_state() == kNoInput || !pointer_moved(px, py)) wait_for_event(-1);
  }
  const uint32_t word = pointer_button_word();
  if (left) *left = (word & kLeftBit) ? 1 : 0;
  if (right) *right = (word & kRightBit) ? 1 : 0;
  if (middle) *middle = (word & kMiddleBit) ? 1 : 0;
  if (dbl) last_double_click() = qe_get_ticks();
  return dbl;
}

int32_t wait_pointer_release(int32_t* x, int32_t* y, int32_t) {
  const PointerPosition p = pointer_position();
  // Called on a press that no pointer pass began a trail for: the press
  // starts it.
  const bool own_trail = !pointer_trail().samples || pointer_trail().count == 0;
  if (own_trail) (void)start_pointer_trail(p.x, p.y, pointer_state().button_code);
  const bool dbl = wait_double_click(x ? *x : p.x, y ? *y : p.y, nullptr, nullptr, nullptr);
  if (own_trail) free_pointer_trail();
  if (x) *x = pointer_position().x;
  if (y) *y = pointer_position().y;
  return dbl ? 1 : 0;
}

int32_t mouse_info(int32_t flags, int32_t window, int32_t task, int32_t* out) {
  for (int i = 0; i < 5; ++i) out[i] = 0;
  auto& stack = window_stack();
  if (flags & kTouchedObject) {
    PointerPosition p;
    pointer_screen_pos(&p.x, &p.y);
    const int32_t index = window_index_at_point(p.x, p.y);
    if (index < 1) return 0;
    const window_rec& w = stack[size_t(index)];
    const task_entry* e = server_area().attached() ? server_area().entry(w.task) : nullptr;
    out[0] = e ? e->pid : -1;
    out[1] = w.window;
    out[2] = -1;
    if (w.tree && _qe_addr_check(reinterpret_cast<intptr_t>(w.tree))) {
      int32_t object = 0;
      int32_t left = 0, top = 0;
      if (window_client_corner(w, &left, &top)) {
        const int32_t ox = p.x - left, oy = p.y - top;
        for (const obj_rec* o = w.tree + 1; o->typ != QE_END_OF_TREE; ++o)
          if (hit_test_obj_type(o, ox, oy)) object = o->name;
      }
      // Packed, not added: a resource of -1 would take one off the object.
      out[2] = int32_t(uint32_t(object) << 16 | (uint32_t(w.resource) & 0xffff));
      out[3] = w.tree->name;
    } else {
      out[3] = w.icon_event;
    }
    const uint32_t word = pointer_button_word();
    if (word & kRightBit) return kButtonCodeRight;
    if (word & kMiddleBit) return kButtonCodeMiddle;
    if (word & kLeftBit) return pointer_mode() == kPointerTouch ? kButtonCodeTouch : kButtonCodeLeft;
    return 0x800000 + pointer_mode();
  }
  if (!(flags & kAnyTask) && (stack.size() < 2 || stack.back().task != task)) return -1;
  int32_t x = 0, y = 0;
  pointer_screen_pos(&x, &y);
  pointer_position().x = x;
  pointer_position().y = y;
  if (!(flags & kAbsolute) && window != -1) {
    const window_rec* w = find_window_by_handle(window);
    if (!w || window_index_at_point(x, y) != int32_t(w - stack.data())) return -1;
    x -= w->x;
    y -= w->y;
  }
  const uint32_t word = pointer_button_word();
  out[0] = x;
  out[1] = y;
  out[2] = (word & kLeftBit) ? 1 : 0;
  out[3] = (word & kMiddleBit) ? 1 : 0;
  out[4] = (word & kRightBit) ? 1 : 0;
  if (!(word & (kLeftBit | kMiddleBit | kRightBit))) return 0;
  const int32_t code = pointer_state().button_code;
  return (flags & kButtonCode) && code > 0 ? code : 1;
}

void connect_pointer_input() {
  connect_pointer_sources();
  // A server built around a test fixture keeps the hooks it set itself.
  MainLoopHooks& h = main_loop_hooks();
  if (!h.poll_input) h.poll_input = poll_input_step;
  if (!h.caret_and_tooltip) h.caret_and_tooltip = [] {
      caret_blink_tick(qe_get_ticks());
      show_tooltip(1);
    };
  EventSources& src = event_sources();
  src.window_at_pointer = [] {
    const PointerPosition& p = pointer_position();
    const int32_t index = window_index_at_point(p.x, p.y);
    return index > 0 ? window_stack()[size_t(index)].window : -1;
  };
  src.top_window = top_window;
}

}  // namespace qe

namespace qe::handlers {

int32_t mouse_info(Call& call) {
  int32_t out[5];
  const int32_t result = qe::mouse_info(call.arg[0], call.arg[1], call.task, out);
  for (int i = 0; i < 5; ++i)
    if (call.count > 2 + i) (void)call.reply(int64_t(uint32_t(call.arg[2 + i])), out[i]);
  return result;
}

}  // namespace qe::handlers
