#include "server/core/window_queries.h"
#include "server/forms/button_event.h"

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/main_loop.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_hover.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/window_commands.h"
#include "server/core/standin_recording.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/gestures.h"
#include "server/forms/object_event.h"
#include "server/forms/pressed_objects.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_forms.h"
#include "server/forms/standin_pressing.h"
#include "server/forms/window_ops.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/render/button_draw.h"
#include "server/render/draw_background.h"
#include "server/render/hit_object.h"
#include "server/render/object_text_colors.h"
#include "server/render/object_draw.h"
#include "server/render/visible_pieces.h"
#include "server/win32/draw_targets.h"

namespace qe {
namespace {

constexpr uint32_t kHandleSelectable = 0x1, kHandleNoMinimum = 0x20, kHandleStatePress = 0x80;
constexpr uint32_t kHandleRepeat = 0x100, kHandleRadio = 0x800, kHandleToggle = 0x1000;
constexpr uint8_t kStatSelected = 0x1, kStatChecked = 0x2, kStatPressing = 0x8;
constexpr int kFlagMouseOverFrame = 151;
constexpr int kFlagKeepPending = 266, kFlagNoRelease1 = 108, kFlagNoRelease2 = 59;
constexpr uint32_t kTailMs = 100;

bool is_switch(const obj_rec* o) { return o->typ == QE_SWITCH || o->typ == QE_SWITCH_BOX; }

uint32_t elapsed_since(uint32_t t) { return qe_get_ticks() - t; }

// The member of the object's radio group that is on, by its tree and group.
bool active_radio_member(const obj_rec* o) {
  if (!(o->handle & kHandleRadio)) return false;
  for (const obj_rec* r = tree_head(const_cast<obj_rec*>(o)) + 1; r->typ != QE_END_OF_TREE; ++r)
    if (is_button_like(r->typ) && r->group == o->group && (r->handle & kHandleRadio) && (r->stat & kStatChecked))
      return r == o;
  return false;
}

// Draws the button in a drawing state through the button drawer: the
// pressed states show sunken, the selected one in the pressed colour.
void draw_in_state(obj_rec* o, const ButtonLook& look, const QeRect& screen, int32_t state) {
  if (o->typ == QE_FIRSTOBJECT) return;  // a window's frame button: the frame draws it
  if (standin_recording()) button_drawings().push_back({o->name, state});
  const DrawingState& s = drawing_state();
  const QeRect r{screen.x - s.origin_x, screen.y - s.origin_y, screen.w, screen.h};
  const uint32_t handle = o->handle;
  const uint8_t stat = o->stat;
  if (state == kDrawNormal) {
    o->handle &= ~kHandleStatePress;
    o->stat &= uint8_t(~(kStatSelected | kStatPressing));
  } else {
    o->handle |= kHandleStatePress;
    o->stat |= kStatSelected;
  }
  const int32_t colour = state == kDrawSelected && look.pressed_colour != -1 ? look.pressed_colour : look.colour;
  draw_button_obj(o, look.type == 1 ? 1 : 2, r, look.has_frame ? &look.frame : nullptr, look.image, look.text,
                  colour == -1 ? drawing_state().base_colour : colour, 0x10001, look.handle | kHandleSelectable,
                  look.attr);
  o->handle = handle;
  o->stat = stat;
}

// Looks the pressed object up again after a wait; null when it is gone.
obj_rec* refind(int32_t rsc, int32_t tree, int32_t number, obj_rec* o) {
  window_rec* w = nullptr;
  obj_rec* head = nullptr;
  (void)refresh_obj_ptrs(rsc, tree, number, &w, &head, &o);
  return w ? o : nullptr;
}

bool pointer_in(const QeRect& r, int32_t x, int32_t y) { return point_in_box(r, x, y) != 0; }

int32_t pump(int32_t* x, int32_t* y) { return pump_pointer_events(x, y, pointer_mode()); }

// Step of a normal press: follows the pointer until the press ends; the
// outcome in *inside, *gesture; false when the object vanished.
bool follow_press(obj_rec*& o, const QeRect& rect, const ButtonLook& look, bool* inside, int32_t* gesture) {
  DispatchState& d = dispatch_state();
  const int32_t min_ms =
      (o->event_mode != 0 || d.editing_mode != 0) && !(look.handle & kHandleNoMinimum) ? pressed_state().min_press_ms : 0;
  const int32_t rsc = current_rsc(), number = o->name;
  const int32_t tree = tree_head(o)->name;
  const uint32_t start = qe_get_ticks();
  *inside = true;
  if (d.simulated_press) return true;
  GestureState& g = gesture_state();
  while (find_window_of_obj(o)) {
    int32_t x = 0, y = 0;
    const bool down = pump(&x, &y) != 0 && pointer_button_word() != 0;
    bool in = pointer_in(rect, x, y);
    process_hover();
    const int32_t mode = pointer_mode();
    if (mode == kPointerMouse || mode == kPointerTouch) {
      g.button_shown_pressed = false;  // this wait classifies itself
      const int32_t c = classify_gesture();
      g.button_shown_pressed = true;
      if (c == kGestureZoom) {
        *gesture = c;
        in = false;
      } else if (c == kGestureDoubleClick) {
        d.double_click = 1;
      }
    }
    const bool ends = *gesture == kGestureZoom || test_state_flag(kFlagLongPress);
    if (ends) in = false;
    if (in != *inside) {
      *inside = in;
      if (o->typ == QE_FIRSTOBJECT) {
        set_state_flag(kFlagMouseOverFrame);
        draw_mouse_over(o);
        clear_state_flag(kFlagMouseOverFrame);
      } else if (!is_switch(o)) {
        draw_in_state(o, look, rect, in ? (active_radio_member(o) ? kDrawActiveRadio : kDrawPressed) : kDrawNormal);
      }
    }
    if (ends) return true;
    if (!down && (min_ms == 0 || int32_t(elapsed_since(start)) >= min_ms)) return true;
    wait_for_event(-1);
    o = refind(rsc, tree, number, o);
    if (!o) return false;
    if (main_loop_hooks().poll_input) main_loop_hooks().poll_input();
  }
  return true;
}

int32_t normal_press(obj_rec*& o, const QeRect& rect, const ButtonLook& look, uint8_t state, bool* vanished) {
  PressedState& p = pressed_state();
  if (!is_switch(o)) draw_in_state(o, look, rect, active_radio_member(o) ? kDrawActiveRadio : kDrawPressed);
  bool inside = true;
  int32_t gesture = 0;
  if (!follow_press(o, rect, look, &inside, &gesture)) {
    *vanished = true;
    return 0;
  }
  const bool radio = (o->handle & kHandleRadio) != 0;
  if ((!radio || !inside) && !test_state_flag(kFlagLongPress)) {
    if (!p.pending && pointer_mode() == kPointerThird && !(state & kStatChecked)) {
      const int32_t rsc = current_rsc(), number = o->name, tree = tree_head(o)->name;
      wait_for_event(int32_t(kTailMs));
      o = refind(rsc, tree, number, o);
      if (!o) {
        *vanished = true;
        return -1;
      }
    }
    if (obj_is_visible(o) && look.drawing_type != 2) {
      if (!is_switch(o) && !(o->handle & (kHandleRadio | kHandleToggle))) o->stat &= uint8_t(~kStatChecked);
      if (!is_switch(o)) draw_in_state(o, look, rect, (state & kStatChecked) ? kDrawSelected : kDrawNormal);
    }
  }
  release_pressed_object();
  pressed_state().pressed = o;  // kept until the window stack lets go of it
  if (gesture == kGestureZoom) {
    (void)DoGestureEvent(o);
    return 0;
  }
  return inside ? 1 : 0;
}

// A press held on an auto-repeat button after its first activation.
int32_t held_press(obj_rec* o, const QeRect& rect) {
  PressedState& p = pressed_state();
  int32_t x = 0, y = 0;
  while (elapsed_since(p.pending_time) < 50) {
    if (!pump(&x, &y)) break;
    wait_for_event(-1);
  }
  const bool down = pump(&x, &y) != 0 && pointer_button_word() != 0;
  if (down && pointer_in(rect, x, y) && p.pending_object == o) {
    p.pending_time = qe_get_ticks();
    return 1;
  }
  release_pressed_object();
  return 0;
}

int32_t first_repeat_press(obj_rec* o, const QeRect& rect, const ButtonLook& look, int32_t repeat_ms) {
  PressedState& p = pressed_state();
  draw_in_state(o, look, rect, kDrawPressed);
  const uint32_t start = qe_get_ticks();
  int32_t x = 0, y = 0;
  bool down = pump(&x, &y) != 0 && pointer_button_word() != 0;
  bool inside = pointer_in(rect, x, y);
  while (down && inside && elapsed_since(start) <= 300) {
    wait_for_event(-1);
    down = pump(&x, &y) != 0 && pointer_button_word() != 0;
    inside = pointer_in(rect, x, y);
  }
  const uint32_t held = elapsed_since(start);
  if (down && inside && held > uint32_t(repeat_ms)) {
    p.pending_look = look;
    p.pending_object = o;
    p.pending_time = qe_get_ticks();
    p.pending = true;
    p.pending_x = x, p.pending_y = y;
    return 1;
  }
  if (down) {
    const int32_t normal = (o->handle & kHandleRepeat) ? kDrawNormal : (o->handle & kHandleToggle) ? kDrawActiveRadio : kDrawNormal;
    draw_in_state(o, look, rect, normal);
    return 0;
  }
  draw_in_state(o, look, rect, (o->handle & kHandleToggle) ? kDrawActiveRadio : kDrawNormal);
  if (!inside) return 0;
  return held <= uint32_t(repeat_ms) ? 1 : -1;
}

// The end of every press that got past the start: state, drawing state and
// hover put back, then the result settled against the object's state.
int32_t finish_press(obj_rec* o, int32_t result, bool temporary_pressing, uint8_t state, bool released_inside,
                     bool was_active, draw_env* env) {
  PressedState& p = pressed_state();
  clear_state_flag(kFlagButtonPress);
  if (temporary_pressing && o) o->stat &= uint8_t(~kStatPressing);
  if (!p.pending) p.pending_x = p.pending_y = -1;
  free_env(env);
  if (!p.pending) track_mouse_over(nullptr);
  process_hover();
  if (!o) return result;
  if (find_window_of_obj(o) && (o->handle & kHandleSelectable)) {
    if (result == 1 && (o->handle & kHandleRadio) && !was_active && released_inside) {
      select_radio(o);
      o->stat |= kStatChecked;
    }
    if (result != 0 && !obj_is_visible(o)) result = 0;
  } else {
    result = obj_is_visible(o) ? -1 : 0;
  }
  if (test_state_flag(kFlagLongPress)) {
    (void)set_state(o, kStatSelected | kStatChecked, state != 0 ? 0 : 1);
    result = 0;
  }
  return result;
}

}  // namespace

PressedState& pressed_state() {
  static PressedState s;
  return s;
}

obj_rec*& pressed_object() { return pressed_state().pressed; }

std::vector<std::pair<int32_t, int32_t>>& button_drawings() {
  static std::vector<std::pair<int32_t, int32_t>> v;
  return v;
}

int32_t ButtonEventProc(const QeRect& rect, obj_rec* o, const ButtonLook& look, int32_t repeat_ms, uint8_t state) {
  PressedState& p = pressed_state();
  if (!o || !_qe_addr_check(reinterpret_cast<intptr_t>(o))) return -1;
  if (mouse_over_object()) track_mouse_over(nullptr);
  if (p.pressed && p.pressed != o) return -1;
  p.pressed = o;
  if (test_state_flag(kFlagGestureRunning)) return 0;
  window_rec* w = find_window_of_obj(o);
  if (!p.pending) show_tooltip(0);
  // The caller's drawing state is saved before the window is chosen, so that
  // it comes back whole.
  draw_env* env = alloc_env();
  const int32_t origin_x = drawing_state().origin_x, origin_y = drawing_state().origin_y;
  if (w) (void)select_object_window(w->tree);
  drawing_state().origin_x = origin_x, drawing_state().origin_y = origin_y;
  if (o->refer_to_obj >= 0 && !clip_to_object(o)) {
    free_env(env);
    return 0;
  }
  proto_obj_event("\x0c" "ButtonEventProc()", o, 0);
  set_state_flag(kFlagButtonPress);
  DrawingState& s = drawing_state();
  s.covered_window = (w && w != &window_stack().back()) ? 1 : 0;
  set_clip_xywh(rect.x, rect.y, rect.w, rect.h);
  s.clip_on = 1;
  const bool temporary_pressing = is_button_like(o->typ) && !(look.handle & kHandleToggle) && o->stat == 0;
  if (temporary_pressing) o->stat = kStatPressing;
  GestureState& g = gesture_state();
  const int32_t saved_long_press = g.long_press_ms;
  g.long_press_ms = 2000;
  g.button_shown_pressed = true;
  const bool was_active = active_radio_member(o);
  bool vanished = false, inside = false;
  int32_t result;
  if (repeat_ms == -1 || dispatch_state().simulated_press) {
    result = normal_press(o, rect, look, state, &vanished);
    inside = result == 1;
  } else if (p.pending) {
    result = held_press(o, rect);
  } else {
    result = first_repeat_press(o, rect, look, repeat_ms);
  }
  g.button_shown_pressed = false;
  if (vanished) {
    clear_state_flag(kFlagButtonPress);
    free_env(env);
    result = -1;
  } else {
    result = finish_press(o, result, temporary_pressing, state, inside || result == 1, was_active, env);
  }
  g.long_press_ms = saved_long_press;
  proto_obj_event("\x9d" "ButtonEventProc() = %ld", o, result);
  return result;
}

void refresh_held_look(const obj_rec* object) {
  PressedState& p = pressed_state();
  if (!object || !p.pending || p.pending_object != object) return;
  const int32_t colour = object_label_color(object);
  p.pending_look.colour = colour == -1 ? drawing_state().base_colour : colour;
  p.pending_look.handle = object->handle;
  p.pending_look.attr = object->attr;
}

void release_pressed_object() {
  PressedState& p = pressed_state();
  if (test_state_flag(kFlagKeepPending)) return;
  obj_rec* o = p.pending_object;
  if (p.pending && o && !test_state_flag(kFlagNoRelease1) && !test_state_flag(kFlagNoRelease2) &&
      _qe_addr_check(reinterpret_cast<intptr_t>(o)) && find_window_of_obj(o)) {
    window_rec* w = find_window_of_obj(o);
    draw_env* env = alloc_env();
    RscScope keep;
    if (w->resource >= 0) (void)rs_change(w->resource);
    if (select_window_area(o, 0) == 0) {
      if (o->typ == QE_BTEXT || o->typ == QE_BICON) DrawBackground(o, 4);
      const QeRect r = object_rect(o);
      const DrawingState& s = drawing_state();
      draw_in_state(o, p.pending_look, {r.x + s.origin_x, r.y + s.origin_y, r.w, r.h}, kDrawNormal);
    }
    free_env(env);
  }
  p.pending = false;
  p.pending_object = nullptr;
  // With every button up the press is over: the window stack lets go of the
  // pressed object here.
  if (!pointer_button_word()) p.pressed = nullptr;
}

}  // namespace qe
