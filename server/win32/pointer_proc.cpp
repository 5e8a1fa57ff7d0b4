#include "server/win32/pointer_proc.h"

#include "server/win32/window_hit_test.h"

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/pointer_hover.h"
#include "server/core/pointer_input.h"
#include "server/core/event_queue.h"
#include "server/core/modal_focus.h"
#include "server/core/pointer_pump.h"
#include "server/core/tooltip_window.h"
#include "server/core/window_stack.h"
#include "server/forms/rubber_band.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/lookup.h"
#include "server/render/object_redraw.h"
#include "server/win32/display_open.h"
#include "server/win32/keyboard.h"
#include "server/render/mark_frames.h"
#include "server/win32/menu_objects.h"
#include "server/win32/menu_title_drag.h"
#include "server/win32/touch_tables.h"
#include "server/win32/window_activation.h"
#include "server/win32/window_order.h"
#include "server/win32/window_proc.h"

namespace qe {
namespace {

using platform::Event;
using platform::EventType;
using platform::MouseButton;
using platform::TouchPhase;

constexpr uint32_t kLeftBit = 1, kMiddleBit = 2, kRightBit = 4;
constexpr int kFlagModal = 8;
constexpr int kFlagWholeWindow = 15;
constexpr int kFlagRubberBand = 61;
constexpr int kFlagRefocus = 162;
constexpr int kFlagCopyShown = 197;  // a window's move copy follows the pointer
constexpr uint32_t kMkButtons = platform::kMkLButton | platform::kMkRButton | platform::kMkMButton;

bool is_touch_message(uint32_t m) { return m >= kWmPointerUpdate && m <= kWmPointerLeave; }

bool is_down(uint32_t m) {
  return m == kWmLButtonDown || m == kWmRButtonDown || m == kWmMButtonDown || m == kWmPointerDown;
}
bool is_up(uint32_t m) {
  return m == kWmLButtonUp || m == kWmRButtonUp || m == kWmMButtonUp || m == kWmPointerUp;
}

uint32_t button_message(MouseButton b, bool down, bool menu_bar) {
  switch (b) {
    case MouseButton::Left:
      return menu_bar ? (down ? kWmNcLButtonDown : kWmNcLButtonUp) : (down ? kWmLButtonDown : kWmLButtonUp);
    case MouseButton::Right:
      return menu_bar ? (down ? kWmNcRButtonDown : kWmNcRButtonUp) : (down ? kWmRButtonDown : kWmRButtonUp);
    case MouseButton::Middle:
      return menu_bar ? (down ? kWmNcMButtonDown : kWmNcMButtonUp) : (down ? kWmMButtonDown : kWmMButtonUp);
    default: return 0;
  }
}

uint32_t touch_message(TouchPhase p) {
  switch (p) {
    case TouchPhase::Enter: return kWmPointerEnter;
    case TouchPhase::Down: return kWmPointerDown;
    case TouchPhase::Update: return kWmPointerUpdate;
    case TouchPhase::Up: return kWmPointerUp;
    case TouchPhase::Leave: return kWmPointerLeave;
  }
  return 0;
}

// The button-down flags of the core: exactly the held button.
void set_button_flag(int32_t key) {
  uint32_t& word = pointer_button_word();
  word &= ~(kLeftBit | kMiddleBit | kRightBit);
  if (key == kButtonCodeLeft) word |= kLeftBit;
  else if (key == kButtonCodeMiddle) word |= kMiddleBit;
  else if (key == kButtonCodeRight) word |= kRightBit;
}

int32_t key_of_flags() {
  const uint32_t word = pointer_button_word();
  if (word & kLeftBit) return kButtonCodeLeft;
  if (word & kMiddleBit) return kButtonCodeMiddle;
  if (word & kRightBit) return kButtonCodeRight;
  return 0;
}

struct Press {
  uint32_t state;
  int32_t key;
};

// The state word and key of a press message; key 0 for no press.
Press press_of(uint32_t m) {
  switch (m) {
    case kWmLButtonDown: case kWmNcLButtonDown: return {kRecordLeft, kButtonCodeLeft};
    case kWmRButtonDown: case kWmNcRButtonDown: return {kRecordRight, kButtonCodeRight};
    case kWmMButtonDown: case kWmNcMButtonDown: return {kRecordMiddle, kButtonCodeMiddle};
    default: return {0, 0};
  }
}

int32_t release_key_of(uint32_t m) {
  switch (m) {
    case kWmLButtonUp: case kWmNcLButtonUp: return kButtonCodeLeft;
    case kWmRButtonUp: case kWmNcRButtonUp: return kButtonCodeRight;
    case kWmMButtonUp: case kWmNcMButtonUp: return kButtonCodeMiddle;
    default: return 0;
  }
}

// The buttons column of the message table; false for a message that changes
// nothing.
void apply_buttons(PointerProcState& s, const Event& e, uint32_t m, int32_t x, int32_t y) {
  auto press = [&](uint32_t state, int32_t key) {
    s.state = state;
    s.last_key = key;
    s.pressed_key = key;
    s.press_x = x;
    s.press_y = y;
  };
  if (const Press p = press_of(m); p.key) return press(p.state, p.key);
  if (const int32_t key = release_key_of(m)) {
    s.state = 0;
    s.last_key = key;
    s.pressed_key = 0;
    return;
  }
  switch (m) {
    case kWmMouseMove:
    case kWmNcMouseMove: {
      const uint32_t held = e.buttons & kMkButtons;
      if (held == 0) {
        s.state = 0;
        if (const int32_t key = key_of_flags()) s.last_key = key;
        s.pressed_key = 0;
      } else if (held == platform::kMkLButton) {
        press(kRecordLeft, kButtonCodeLeft);
      } else if (held == platform::kMkRButton) {
        press(kRecordRight, kButtonCodeRight);
      } else if (held == platform::kMkMButton) {
        press(kRecordMiddle, kButtonCodeMiddle);
      }
      return;
    }
    case kWmMouseWheel:
      if (e.wheel == 0) return;
      s.state |= e.wheel > 0 ? kRecordWheelAway : kRecordWheelToward;
      key_ring_put(e.wheel > 0 ? kKeyWheelAway : kKeyWheelToward);
      return;
    case kWmPointerUpdate:
    case kWmPointerDown:
    case kWmPointerEnter:
      press(kRecordLeft, kButtonCodeLeft);
      return;
    case kWmPointerUp:
      s.last_key = kButtonCodeLeft;
      if (touch_state().active_count >= 2) {
        s.state = kRecordLeft;  // the primary stays down while another contact is
        s.pressed_key = kButtonCodeLeft;
      } else {
        s.state = 0;
        s.pressed_key = 0;
      }
      return;
    default: return;
  }
}

int32_t server_y(int32_t screen_y) { return display_size().max_y - screen_y; }

bool server_window(platform::WindowId w) { return w && find_window_by_handle(int32_t(w)); }

// The popup-window check of presses and releases: a focused popup closes
// when the pointer works outside it. Under the modal state (flag 8) the
// window stack refocuses the modal window for a press outside it and drops
// the press; a refocus here would end that state before the press is read.
void popup_check() {
  if (!test_state_flag(kFlagModal)) check_popup_focus(0, 0);
}

constexpr int32_t kEventWorkArea = -20;
constexpr int32_t kEventButton3Press = -34;
constexpr int32_t kEventButton3Release = -37;

// A right press or release over a form window's menu bar: the menu object
// under it hears -34 or -37; a press on the bar beside every object is -20.
void menu_bar_right(const Event& e, uint32_t m) {
  window_rec* w = find_window_by_handle(int32_t(e.window));
  if (!w || !w->tree || !_qe_addr_check(reinterpret_cast<intptr_t>(w->tree))) return;
  const bool press = m == kWmNcRButtonDown;
  if (press && (w->tree->handle == 0 || e.area != platform::PointerArea::MenuBar)) return;
  if (press) popup_check();
  const int32_t x = e.screen.x, y = server_y(e.screen.y);
  obj_rec* o = menu_bar_object_at(w, x, y);
  if (o) {
    if (press) (void)mark_single_object(w, o);  // the title alone is marked
    (void)redraw_obj(o);
    // The title's number goes where objects' numbers go; as a destination it would read as a task.
    post_task_event(w->task, w->tree->name, press ? kEventButton3Press : kEventButton3Release, kButtonCodeRight,
                    -1, -1, -1, o->name, -1, -1, -1);
  } else if (press) {
    post_task_event(w->task, w->tree->name, kEventWorkArea, kButtonCodeRight, -1, -1, -1, -1, -1, -1, -1);
  }
}

bool held_buttons() { return (pointer_button_word() & (kLeftBit | kMiddleBit | kRightBit)) != 0; }

// A left press ends what the pointer left on the screen: a shown tooltip
// goes and the window it was shown for has the focus again; a rubber band
// still drawn is erased.
void end_pointer_displays() {
  if (tooltip_window()) {
    const TooltipRecord* t = tooltip_record();
    const bool known = t && t->object && _qe_addr_check(reinterpret_cast<intptr_t>(t->object));
    const window_rec* under = known ? find_window_of_obj(t->object) : nullptr;
    const int32_t owner = under ? under->window : 0;
    release_capture_unless_popup();
    show_tooltip(0);
    platform::Display* d = screen_state().display.get();
    if (d && owner > 0 && find_window_by_handle(owner)) d->set_focus(platform::WindowId(owner));
  }
  if (test_state_flag(kFlagRubberBand)) {
    // Drawn again the XOR outline disappears.
    if (rubber_band_shown) draw_rubber_band(kRubberBandErase, 0, 0, nullptr, 0, 0);
    clear_state_flag(kFlagRubberBand);
  }
}

}  // namespace

PointerProcState& pointer_proc_state() {
  static PointerProcState s;
  return s;
}

uint32_t pointer_message_of(const Event& e) {
  const bool menu_bar = e.area == platform::PointerArea::MenuBar;
  switch (e.type) {
    case EventType::PointerMove: return menu_bar ? kWmNcMouseMove : kWmMouseMove;
    case EventType::PointerButton: return button_message(e.button, e.down, menu_bar);
    case EventType::PointerWheel: return kWmMouseWheel;
    case EventType::PointerLeave: return kWmNcMouseLeave;
    case EventType::CaptureLost: return kWmCaptureChanged;
    case EventType::Touch: return touch_message(e.touch_phase);
    default: return 0;
  }
}

void capture_pointer(platform::WindowId window) {
  if (platform::Display* d = screen_state().display.get()) d->capture_pointer(window);
}

void release_capture_unless_popup() {
  platform::Display* d = screen_state().display.get();
  if (!d) return;
  const platform::WindowId popup = window_proc_state().popup_capture;
  if (popup && d->capture() == popup) return;
  d->release_capture();
}

int32_t release_pointer_capture() {
  release_capture_unless_popup();
  return -1;
}

void pointer_proc(const Event& e, uint32_t m) {
  PointerProcState& s = pointer_proc_state();
  TouchState& t = touch_state();
  s.last_window = e.window;
  const int32_t x = e.screen.x, y = server_y(e.screen.y);
  const int32_t id = e.touch_id;
  if (m == kWmPointerEnter) {
    if (touch_enter(id, int32_t(e.window), x, y) < 0) return;  // an eleventh contact
  } else if (m == kWmPointerLeave) {
    touch_leave(id);
    if (t.active_count < 2) {
      s.last_window = 0;
      return;
    }
  } else if (t.active_count > 0 && (!is_touch_message(m) || touch_index(id) < 0)) {
    return;  // mouse input and untracked contacts while contacts are down
  }
  s.activity = true;
  const int32_t entry = is_touch_message(m) ? touch_index(id) : -1;
  const bool primary = t.active_count == 0 || entry == 0;
  if (entry > 0) {
    touch_move(id, x, y);  // a secondary contact only moves its entry
  } else if (primary) {
    apply_buttons(s, e, m, x, y);
    uint32_t state = s.state;
    if (is_touch_message(m) || s.touch_input) {
      state |= kRecordTouch;
      s.touch_tick = qe_get_ticks();
    }
    set_button_flag(s.pressed_key);
    write_pointer_record(screen_state().pointer_fifo, {state, x, y});
    s.state &= ~(kRecordWheelAway | kRecordWheelToward);
    if (is_down(m)) {
      ++s.presses;
      capture_pointer(e.window);
    }
    else if (is_up(m)) release_capture_unless_popup();
    if (entry == 0) touch_move(id, x, y);
  }
  if (t.active_count >= 2 && (m == kWmPointerUpdate || m == kWmPointerEnter || m == kWmPointerLeave))
    update_touch_gesture();
}

void pointer_event(const Event& e) {
  PointerProcState& s = pointer_proc_state();
  const uint32_t m = pointer_message_of(e);
  if (!m) return;
  switch (m) {
    case kWmMouseMove:
    case kWmNcMouseMove:
      if (s.suppress_moves > 0) {
        --s.suppress_moves;
        return;
      }
      if (s.touch_input) return;
      return pointer_proc(e, m);
    case kWmNcMouseLeave:
      s.last_window = 0;
      return;
    case kWmCaptureChanged:
      // Taken away under a held button (another client's grab, the window
      // hidden): the mode the press began is cancelled.
      if (!e.other && held_buttons()) cancel_mode();
      if (!held_buttons()) release_capture_unless_popup();
      return;
    case kWmPointerEnter:
      s.touch_input = true;
      return pointer_proc(e, m);
    case kWmPointerLeave:
      pointer_proc(e, m);
      ++s.suppress_moves;
      if (touch_state().active_count == 0) s.touch_input = false;
      return;
    default: break;
  }
  const bool press = e.type == EventType::PointerButton && e.down;
  // Work outside the soft keyboard closes it: one check per press, as the
  // mouse activation's when the press activates.
  auto activate = [&] {
    if (press) check_soft_keyboard(e.activating ? kWmMouseActivate : int32_t(m));
    if (!press || !e.activating) return true;
    const int32_t button = e.button == MouseButton::Left ? 1 : e.button == MouseButton::Right ? 2 : 3;
    return mouse_activation(e.window, button) != kMouseNoActivateEat;
  };
  // A title press reads what came before it first; the activation may take in its release.
  if (m == kWmNcLButtonDown && e.area == platform::PointerArea::MenuBar && menu_title_drag(e, activate)) return;
  if (!activate()) return;
  if (m == kWmNcLButtonDown || m == kWmNcMButtonDown) {
    // Left and middle presses on the frame or the menu bar write no record.
    release_capture_unless_popup();
    refocus_modal_window();
    return;
  }
  if (press) {
    // Every press is hit-tested; only the left one may start a move.
    bool moving = false;
    press_hit_test(e.window, e.screen, e.button == MouseButton::Left ? &moving : nullptr);
    if (moving) {
      // The platform's move takes the press, a frame press. It follows the
      // pointer through a grab of its own, which a release would end.
      refocus_modal_window();
      return;
    }
  }
  if (m == kWmLButtonDown) end_pointer_displays();
  pointer_proc(e, m);
  if (m == kWmNcRButtonDown) refocus_modal_window();
  if (m == kWmNcRButtonDown || m == kWmNcRButtonUp || m == kWmRButtonUp) menu_bar_right(e, m);
  const bool release = m == kWmLButtonUp || m == kWmNcLButtonUp;
  if ((press && m != kWmNcRButtonDown) || (release && !test_state_flag(kFlagCopyShown))) popup_check();
}

void release_after_size_move(platform::WindowId window) {
  const platform::Display* d = screen_state().display.get();
  const PointerProcState& s = pointer_proc_state();
  const int32_t key = s.pressed_key ? s.pressed_key : key_of_flags();
  if (!d || !key || (d->pointer_buttons() & kMkButtons)) return;
  Event e;
  e.type = EventType::PointerButton;
  e.window = window;
  e.screen = d->pointer_position();
  e.button = key == kButtonCodeRight ? MouseButton::Right : key == kButtonCodeMiddle ? MouseButton::Middle
                                                                                      : MouseButton::Left;
  e.down = false;
  pointer_proc(e, button_message(e.button, false, false));
}

void cancel_mode() {
  if (test_state_flag(kFlagWholeWindow)) set_state_flag(kFlagRefocus);
  check_soft_keyboard(kWmCancelMode);
}

int32_t window_at_point(int32_t x, int32_t y) {
  const PointerProcState& s = pointer_proc_state();
  if (server_window(s.last_window)) {
    const window_rec* w = find_window_by_handle(int32_t(s.last_window));
    const PointerPosition& p = pointer_position();
    for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) {
      const window_rec* child = c->window > 0 ? find_window_by_handle(c->window) : nullptr;
      if (child && p.x >= child->x && p.x < child->x + child->w && p.y >= child->y && p.y < child->y + child->h)
        return c->window;
    }
    return int32_t(s.last_window);
  }
  const platform::Display* d = screen_state().display.get();
  if (!d) return 0;
  const platform::WindowHit hit = d->window_at({x, server_y(y)});
  return hit.kind == platform::HitKind::Own ? int32_t(hit.window) : 0;
}

int32_t read_pointer_mode0(int32_t* x, int32_t* y) { return pump_pointer_events(x, y, kPointerThird); }
int32_t read_pointer_mode1(int32_t* x, int32_t* y) { return pump_pointer_events(x, y, kPointerMouse); }
int32_t read_pointer_mode2(int32_t* x, int32_t* y) { return pump_pointer_events(x, y, kPointerTouch); }

}  // namespace qe
