#include "server/forms/gestures.h"

#include <cstdlib>

#include "library/core/signals.h"
#include "library/vectors/vector.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_grab.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/window_stack.h"
#include "server/forms/object_event.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/render/icons/icon_layout.h"

namespace qe {
namespace {

constexpr uint32_t kHandleReports = 0x8;
constexpr uint32_t kWindowNoLongPress = 0x8000;
constexpr int16_t kSwipeV = 0x100, kSwipeH = 0x800;

int sign(int32_t v) { return (v > 0) - (v < 0); }

bool tap_code(int32_t c) { return c == 0 || c == kButtonCodeLeft; }

// The right-click report of a long press, once per press.
void report_long_press() {
  GestureState& g = gesture_state();
  DispatchState& d = dispatch_state();
  obj_rec* o = d.current_event_object;
  if (!o || g.long_press_ms == 1 || !(o->handle & kHandleReports)) return;
  if (test_state_flag(kFlagLongPress) || test_state_flag(kFlagPressReported)) return;
  window_rec* w = find_window_of_obj(o);
  if (!w || (w->flags & kWindowNoLongPress) || !w->tree) return;
  g.cached = kGestureTouchRight;  // asked again while the report is queued
  if (is_button_like(o->typ))
    (void)post_task_event(w->task, w->tree->name, -37, kKeyMouseRight, -1, -1, -1, o->name, -1, -1, -1);
  else
    (void)post_task_event(w->task, w->tree->name, o->name, kKeyMouseRight, -1, -1, -1, -1, -1, d.marked_number, 0);
  d.current_key = kKeyMouseRight;
  set_state_flag(kFlagLongPress);
  d.long_press_object = o->name;
  g.cached = 0;
}

}  // namespace

GestureState& gesture_state() {
  static GestureState s;
  return s;
}

const char* gesture_name(int32_t code) {
  static const char* const names[] = {nullptr, "HORIZONTAL_MOVE", "VERTICAL_MOVE", "DIAGONAL_MOVE",
                                      "DOUBLE_CLICK", "TOUCH_RIGHT", "ZOOM"};
  return code >= 1 && code <= 6 ? names[code] : nullptr;
}

void clear_finished_gesture() {
  GestureState& g = gesture_state();
  if (g.in_progress && g.touch_contacts == 0 && !pointer_button_word()) g.in_progress = 0;
}

void reset_gesture() { gesture_state().in_progress = 0; }

int32_t classify_gesture() {
  GestureState& g = gesture_state();
  if (g.button_shown_pressed) return 0;
  if (g.cached) return g.cached;
  if (g.pinch_ratio != 0) return kGestureZoom;
  const PointerTrail& t = pointer_trail();
  if (!t.samples || t.count <= 0) return 0;
  const int32_t n = t.count < kTrailSamples ? t.count : kTrailSamples;
  const trail_sample* s = t.samples;
  const int32_t lp = g.long_press_ms;
  int64_t R = 0, L = 0, U = 0, D = 0, SX = 0, SY = 0;
  int32_t CX = 0, CY = 0, transitions = 0, result = 0;
  for (int32_t i = 1; i < n; ++i) {
    const int32_t dx = s[i].x - s[i - 1].x, dy = s[i].y - s[i - 1].y;
    const int32_t dt = s[i].tick - s[0].tick;
    if (i < 3 || lp == 1 || dt < lp) {
      (dx > 0 ? R : L) += std::abs(dx);
      (dy > 0 ? U : D) += std::abs(dy);
    }
    if (tap_code(s[i].code) && tap_code(s[i - 1].code) && s[i].code != s[i - 1].code) {
      ++transitions;
      if (transitions >= 2 && std::abs(s[i].x - s[0].x) < 8 && std::abs(s[i].y - s[0].y) < 8 &&
          dt <= g.double_click_ms) {
        result = kGestureDoubleClick;
        break;
      }
    }
    if (transitions == 0 && dt <= lp) {
      SX += dx, SY += dy;
      CX += sign(dx), CY += sign(dy);
    }
  }
  const int64_t AX = SX < 0 ? -SX : SX, AY = SY < 0 ? -SY : SY;
  if (result == 0) {
    if ((std::abs(CX) < 3 && std::abs(CY) < 3) || (AX < 5 && AY < 5)) {
      if (AX > 15 || AY > 15) result = 2 * AY < AX ? kGestureHorizontal : AY <= 2 * AX ? kGestureDiagonal : kGestureVertical;
    } else if (2 * AY < AX) {
      result = kGestureHorizontal;
    } else if (2 * AX < AY) {
      result = kGestureVertical;
    } else if (AX > 4 && AY > 4) {
      result = kGestureDiagonal;
    }
  }
  if (result == 0) {
    const int64_t still_x = R - L < 0 ? L - R : R - L, still_y = U - D < 0 ? D - U : U - D;
    if (lp == 1) {
      result = transitions > 0 && still_x < 10 && still_y < 10 ? kGestureTouchRight : 0;
    } else if (transitions == 0 && !pointer_grab().active && pointer_mode() == kPointerTouch &&
               int32_t(qe_get_ticks() - uint32_t(s[0].word6)) > lp && still_x < 8 && still_y < 8) {
      result = kGestureTouchRight;
    }
  }
  if (result == kGestureTouchRight) report_long_press();
  return result;
}

bool is_touch_right() {
  GestureState& g = gesture_state();
  const int32_t saved = g.long_press_ms;
  g.long_press_ms = 1;
  const bool r = classify_gesture() == kGestureTouchRight;
  g.long_press_ms = saved;
  return r;
}

bool trail_all_pressed() {
  const PointerTrail& t = pointer_trail();
  if (!t.samples) return false;
  for (int32_t i = 1; i < t.count; ++i) {
    if (t.samples[i].code != 0) continue;
    const bool last = i == t.count - 1;
    if (!last || t.samples[i].x != t.samples[i - 1].x || t.samples[i].y != t.samples[i - 1].y) return false;
  }
  return true;
}

bool in_swipe_register(const obj_rec* o) {
  if (!o || o->refer_to_obj < 0) return false;
  obj_rec* head = tree_head(const_cast<obj_rec*>(o));
  for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r)
    if (r->name == o->refer_to_obj) return r->typ == QE_REGISTER && (r->elements & (kSwipeV | kSwipeH));
  return false;
}

int32_t zoom_kind(const obj_rec* o) {
  if (!o) return -1;
  if (o->typ == QE_L_BOX) return kZoomTextList;
  if (o->typ != QE_I_BOX) return -1;
  if (o->attr & 0x400) return kZoomIconKind3;
  return icon_list_item_size(o) > 32 ? kZoomLargeIcons : kZoomSmallIcons;
}

int32_t get_obj_zoom(obj_rec* o) {
  if (!o) return 0;
  const int32_t kind = zoom_kind(o);
  if (kind >= 0 && o->zoom == 0) o->zoom = gesture_state().zoom_default[kind];
  return o->zoom;
}

void store_obj_zoom(obj_rec* o, int32_t zoom) {
  if (!o || zoom < 0) return;
  o->zoom = zoom;
  const int32_t kind = zoom_kind(o);
  if (kind >= 0) gesture_state().zoom_default[kind] = zoom;
}

int32_t kinetic_offset(int32_t duration, int32_t elapsed, int32_t speed) {
  if (duration <= 0) return 0;
  int64_t a = int64_t(elapsed) * 1570 / duration;
  if (a > 1570) a = 1570;
  if (a < 0) a = 0;
  return int32_t(int64_t(qe_int_sin(int(a))) * speed * 7 / 10000);
}

int32_t sample_speed(const trail_sample& a, const trail_sample& b, int32_t axis) {
  if (a.tick == b.tick) return 0;
  const int64_t d = axis == 0 ? int64_t(b.x) - a.x : int64_t(b.y) - a.y;
  return int32_t(d * 1000 / (int64_t(b.tick) - a.tick));
}

touch_contact& touch_contact_storage() {
  static touch_contact c{};
  return c;
}

touch_contact*& touch_contact_record() {
  static touch_contact* p = &touch_contact_storage();
  return p;
}

void touch_track(obj_rec* object, int32_t kind) {
  touch_contact* c = touch_contact_record();
  if (!c) return;
  trail_sample now{};
  now.x = pointer_position().x;
  now.y = pointer_position().y;
  now.code = pointer_state().button_code;
  now.tick = now.word6 = int32_t(qe_get_ticks());
  switch (kind) {
    case 1:
      *c = touch_contact{};
      c->object = object;
      c->press = c->latest = now;
      break;
    case 2:
      if (c->release.tick == 0) c->latest = now;
      break;
    case 3:
      c->release = now;
      break;
    default:
      break;
  }
}

}  // namespace qe
