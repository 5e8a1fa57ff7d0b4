// Slider interaction: arrow steps with their repeat, and the knob drag that
// follows the pointer until the button is released.
#include "server/render/sliders/slider_events.h"

#include <algorithm>
#include <cstdio>

#include "server/core/event_queue.h"
#include "server/core/pending_press.h"
#include "server/core/pointer_commands.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/core/standin_recording.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/press_wait.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/object.h"
#include "server/render/arrows.h"
#include "server/render/object_colors.h"
#include "server/render/object_redraw.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/render/sliders/sliders.h"
#include "server/render/text_boxes.h"

namespace qe {
namespace {

constexpr int32_t kWheelUp = 0x800017, kWheelDown = 0x800018, kLeft = 0x800008, kRight = 0x80000c,
                  kUp = 0x80000b, kDown = 0x800016;
constexpr uint32_t kHandleSignal = 0x8;
constexpr int32_t kDragMargin = 5000;
constexpr int32_t kTouchGrow = 32;
constexpr int32_t kExactBelow = 0x100000;
constexpr int32_t kDragVertical = -15, kDragHorizontal = -16;

bool inside(const QeRect& r, int32_t x, int32_t y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

void protocol(const char* text) {
  if (server_protocol_on()) write_protocol_line(text);
}

// The pointer in the window's coordinates: 1 while a button is held.
int32_t read_pointer(int32_t* x, int32_t* y) {
  const int32_t held = pump_pointer_events(x, y, pointer_mode());
  *x -= drawing_state().origin_x, *y -= drawing_state().origin_y;
  return held;
}

void report(obj_rec* o, int32_t key, int32_t value) {
  window_rec* w = find_window_of_obj(o);
  obj_rec* head = tree_head(o);
  if (w && head) (void)post_task_event(w->task, head->name, o->name, key, -1, -1, -1, -1, -1, value, -1);
}

int32_t arrow_symbol(const obj_rec* o, int32_t direction) {
  switch (direction) {
    case kStepLeft: return o->typ == QE_SPIN_CONTROL ? kArrowDown : kArrowLeft;
    case kStepRight: return o->typ == QE_SPIN_CONTROL ? kArrowUp : o->typ == QE_SELECTION_BOX ? kArrowLeft : kArrowRight;
    case kStepUp: return kArrowUp;
    default: return kArrowDown;
  }
}

void draw_arrow_button(const QeRect& arrow, const frame_style* f, int32_t fill, int32_t symbol, int32_t state) {
  const text_box_frame frame{f ? f->kind : 0, f ? f->width : 0, {0, 0}};
  draw_text_box_rec(arrow, &frame, fill, nullptr, 0, 0, 0);
  draw_arrow_symbol(arrow, 0, symbol, 0, state, 0, 0);
}

int32_t limit_of(const obj_rec* o, int32_t range) { return is_slider(o) ? range - 1 : range; }

int32_t direction_of(const obj_rec* o, int32_t key, bool vertical, int32_t mode, const QeRect& first,
                     const QeRect& second, int32_t px, int32_t py) {
  if (vertical && key == kWheelDown) key = kDown;
  if (vertical && key == kWheelUp) key = kUp;
  if (!vertical && key == kWheelUp) key = kLeft;
  if (!vertical && key == kWheelDown) key = kRight;
  int32_t d = -1;
  if (key == kLeft || key == kDown) d = vertical ? kStepDown : kStepLeft;
  else if (key == kUp || key == kRight) d = vertical ? kStepUp : kStepRight;
  else if (!key && mode == 1 && inside(first, px, py)) d = vertical ? kStepDown : kStepLeft;
  else if (!key && mode == 1 && inside(second, px, py)) d = vertical ? kStepUp : kStepRight;
  if (d >= 0 && (slider_style(o) & QE_SLIDER_SWAP_MIN_MAX)) d = 3 - d;
  return d;
}

// Arrow steps while the button stays down: 400 ms before the first repeat, then 100.
void repeat_steps(obj_rec*& o, const QeRect& arrow, int32_t direction, int32_t* value) {
  scroll_design& sd = scroll_design_of(o);
  int32_t reported = o->v_pos;
  for (int32_t delay = kArrowFirstRepeatMs;; delay = kArrowRepeatMs) {
    if (!press_button(o, arrow, o->v_length, value, &sd.arrows, &sd, direction, 0)) return;
    o->v_pos = *value;
    slider_interaction().last_value = *value;
    if (*value != reported && (o->handle & kHandleSignal)) report(o, pointer_state().button_code, *value);
    reported = *value;
    const DrawingState colours = drawing_state();
    int32_t x = 0, y = 0;
    const int32_t held = wait_while_pressed(delay, &x, &y, &o, nullptr);
    drawing_state().current_color = colours.current_color;
    if (!held || !o || pointer_mode() == kPointerThird) return;
  }
}

// Drawing may sort the tree and so move its records: the slider is found
// again by number afterwards (null when it has gone).
obj_rec* redraw(obj_rec* o) {
  const int32_t tree = tree_head(o)->name, number = o->name;
  _obj_draw(o);
  const int32_t saved = error_word;
  obj_rec* again = find_obj(tree, number);
  error_word = saved;
  return again;
}

QeRect touch_grown(QeRect t) {
  if (pointer_mode() != kPointerTouch || pointer_state().widening_off) return t;
  if (t.h + 16 < t.w) t.y -= kTouchGrow, t.h += 2 * kTouchGrow;
  else if (t.w + 16 < t.h) t.x -= kTouchGrow, t.w += 2 * kTouchGrow;
  return t;
}

void drag(obj_rec*& o, const QeRect& track, bool vertical, int32_t* value) {
  scroll_design& sd = scroll_design_of(o);
  const int32_t orientation = vertical ? kBarVertical : kBarHorizontal;
  bool sent = false;
  for (;;) {
    const int32_t step = SliderCursorEventProc(o, track, o->v_length, value, &sd, orientation);
    o->v_pos = *value;
    slider_interaction().last_value = *value;
    if (step == 1) {
      if (!(o = redraw(o))) break;
      if (o->handle & kHandleSignal) report(o, pointer_state().button_code, *value), sent = true;
    }
    if (step < 0 || !slider_interaction().dragged) break;
    int32_t x = 0, y = 0;
    if (!wait_while_pressed(kDragStepMs, &x, &y, &o, nullptr) || !o) {
      if (o && slider_interaction().dragged) (void)SliderCursorEventProc(o, track, o->v_length, value, &sd, orientation);
      break;
    }
  }
  if (sent && o) report(o, 0, *value);
}

// A frame arrow is shown pressed only while the pointer stays on it; the
// value is the window's, stepped by whoever takes the arrow's event.
bool frame_arrow_held(obj_rec* o, const QeRect& arrow, frame_style* arrow_frame, int32_t direction) {
  if (direction < kStepLeft || direction > kStepDown) return false;
  if (arrow_held) arrow_held();
  int32_t x = 0, y = 0;
  (void)pump_pointer_events(&x, &y, pointer_mode());
  if (!inside(arrow, x, y)) return false;
  if (pointer_state().button_code == kButtonCodeLeft && !pending_press()) {
    const DrawingState colours = drawing_state();
    if (arrow_frame && arrow_frame->width == 0) arrow_frame->kind = 0;
    const int32_t fill = arrow_frame && arrow_frame->width == 0 ? colours.dark_shade : object_state_color(o);
    draw_arrow_button(arrow, arrow_frame, fill, arrow_symbol(o, direction), 1);
    drawing_state().current_color = colours.current_color;
  }
  return true;
}

}  // namespace

void (*arrow_held)() = nullptr;

bool press_button(obj_rec* o, const QeRect& arrow, int32_t range, int32_t* value, frame_style* arrow_frame,
                  scroll_design* sd, int32_t direction, int32_t flag) {
  if (!o || !value) return false;
  if (flag == kPressFrameArrow) return frame_arrow_held(o, arrow, arrow_frame, direction);
  const DrawingState colours = drawing_state();
  const int32_t m = limit_of(o, range);
  const int32_t low = (slider_style(o) & QE_SLIDER_ZERO_CENTRAL) ? -m : 0;
  if (arrow_frame && arrow_frame->width == 0) arrow_frame->kind = 0;
  const int32_t key = pointer_state().button_code;
  int32_t step = 0;
  switch (direction) {
    case kStepLeft: step = -1; break;
    case kStepRight: step = 1; break;
    case kStepUp: step = (o->typ == QE_L_BOX && key == kWheelUp) ? -3 : -1; break;
    case kStepDown: step = (o->typ == QE_L_BOX && key == kWheelDown) ? 3 : 1; break;
    default: return false;  // no arrow there: nothing to step
  }
  if ((step < 0 && *value <= low) || (step > 0 && *value >= m)) {
    int32_t x = 0, y = 0;
    while (wait_while_pressed(kArrowRepeatMs, &x, &y, &o, nullptr) && o) {
    }
    clear_pressed_obj();
    drawing_state().current_color = colours.current_color;
    return false;
  }
  const bool pointer_press = key == kButtonCodeLeft && o->design != kSliderDesign;
  if (pointer_press && !pending_press()) {
    const int32_t fill = arrow_frame && arrow_frame->width == 0 ? drawing_state().dark_shade : object_state_color(o);
    draw_arrow_button(arrow, arrow_frame, fill, arrow_symbol(o, direction), 1);
  }
  const int32_t before = *value;
  *value = std::clamp(*value + step, low, std::max(m, low));
  if (flag == kPressClearsPending && !pending_press()) clear_pressed_obj();
  if (slider_interaction().running && *value != before) {
    QeRect track{o->x, o->y, o->width, o->height};
    (void)draw_scroll_bar(o, o->design == kSliderDesign ? slider_track(o) : track, range, *value, sd,
                          direction >= kStepUp ? kBarVertical : kBarHorizontal);
  }
  drawing_state().current_color = colours.current_color;
  return *value != before;
}

std::vector<int32_t>& scroll_arrow_calls() {
  static std::vector<int32_t> calls;
  return calls;
}

void draw_scroll_arrow(obj_rec* o, const QeRect& arrow, int32_t direction) {
  if (!o || direction < kStepLeft || direction > kStepDown) return;
  if (standin_recording()) scroll_arrow_calls().push_back(direction);
  const DrawingState colours = drawing_state();
  (void)object_shade_colors(o);
  draw_arrow_button(arrow, &scroll_design_of(o).arrows, object_state_color(o), arrow_symbol(o, direction), 0);
  drawing_state().current_color = colours.current_color;
  drawing_state().light_shade = colours.light_shade, drawing_state().dark_shade = colours.dark_shade;
}

int32_t SliderCursorEventProc(obj_rec* o, const QeRect& track_in, int32_t range, int32_t* value, scroll_design* sdp,
                              int32_t orientation) {
  if (range < 1 || !o || !value) return -1;
  protocol("SliderCursorEventProc()");
  SliderInteraction& si = slider_interaction();
  scroll_design& sd = sdp ? *sdp : scroll_design_of(o);
  si.dragging = true;
  const QeRect track = o->design == kSliderDesign && is_slider(o) ? slider_track(o) : track_in;
  const QeRect region{track.x - kDragMargin, track.y - kDragMargin, track.w + 2 * kDragMargin,
                      track.h + 2 * kDragMargin};
  const int32_t m = limit_of(o, range);
  const uint32_t style = slider_style(o);
  QeRect thumb{};
  orientation = draw_scroll_thumb(o, track, &thumb, &sd, range, *value, orientation);
  int32_t result = 0;
  int32_t px = 0, py = 0;
  const int32_t held = read_pointer(&px, &py);
  const bool first = si.dragged != o;
  if (orientation < 0 || !held || !inside(region, px, py)) {
    if (!first) (void)draw_scroll_bar(o, track, range, *value, &sd, kBarNormal | orientation);
    si.dragged = nullptr;
  } else {
    const int32_t cx = thumb.x + thumb.w / 2, cy = thumb.y + thumb.h / 2;
    const bool vertical = orientation == kBarVertical;
    int64_t delta = vertical ? cy - py : px - cx;
    const int32_t travel = vertical ? track.h - thumb.h : track.w - thumb.w;
    if (first) {
      if (!si.immediate_jump) {
        // The pointer sits on the thumb's centre from now on; one already
        // there is left alone, as a warp reports a move of its own.
        if (px != cx || py != cy) (void)move_cursor(cx + drawing_state().origin_x, cy + drawing_state().origin_y);
        delta = 0;
      }
      si.dragged = o;
      (void)draw_scroll_bar(o, track, range, *value, &sd, kBarPressed | orientation);
    }
    pointer_state().last_code = vertical ? kDragVertical : kDragHorizontal;
    int64_t v = *value;
    if (travel != 0) {
      if (style & QE_SLIDER_SWAP_MIN_MAX) delta = -delta;
      if (style & QE_SLIDER_ZERO_CENTRAL) delta *= 2;
      v += range < kExactBelow ? int64_t(range) * delta / travel : int64_t(range / travel) * delta;
    }
    if (v < m) {
      if (v < 0) v = (style & QE_SLIDER_ZERO_CENTRAL) ? std::max<int64_t>(v, -m) : 0;
    } else {
      v = m;
    }
    if (v != *value) {
      *value = int32_t(v);
      (void)draw_scroll_bar(o, track, range, *value, &sd, kBarChanged | orientation);
      result = 1;
    }
  }
  si.pointer_clip = region;
  si.dragging = false;
  char line[64];
  std::snprintf(line, sizeof line, "SliderCursorEventProc() = %d", *value);
  protocol(line);
  return result;
}

int32_t SliderEventProc(obj_rec* o, int32_t x, int32_t y, int32_t key) {
  if (!o) return -1;
  protocol("SliderEventProc()");
  note_pressing_call("SliderEventProc", o, {x, y, key});  // seen by the dispatch tests
  SliderInteraction& si = slider_interaction();
  const bool was_running = si.running;
  si.running = true;
  const DrawingState colours = drawing_state();
  (void)object_color(o);
  const int32_t mode = o->design == kSliderDesign ? 6 : 1;
  const int32_t px = x - colours.origin_x, py = y - colours.origin_y;
  const bool vertical = o->width < o->height;
  QeRect first, second, track;
  if (vertical) {
    first = {o->x, o->y, o->width, o->width};
    second = {o->x, o->y + o->height - o->width, o->width, o->width};
    track = {o->x, o->y + o->width, o->width, o->height - 2 * o->width};
  } else {
    first = {o->x, o->y, o->height, o->height};
    second = {o->x + o->width - o->height, o->y, o->height, o->height};
    track = {o->x + o->height, o->y, o->width - 2 * o->height, o->height};
  }
  if (mode == 6) {
    track = {o->x, o->y, o->width, o->height};
    if (o->group > 1) {
      if (vertical) track.w -= o->width / 8;
      else track.y += o->height / 8, track.h -= o->height / 8;
    }
  }
  int32_t value = o->v_pos;
  const int32_t d = direction_of(o, key, vertical, mode, first, second, px, py);
  if (d >= 0) repeat_steps(o, d == kStepLeft || d == kStepDown ? first : second, d, &value);
  else if (!key && inside(touch_grown(track), px, py)) drag(o, track, vertical, &value);
  int32_t result = -1;
  if (o && value != o->v_pos) {
    o->v_pos = value;
    si.last_value = value;
    result = o->name;
  }
  drawing_state().current_color = colours.current_color;
  drawing_state().light_shade = colours.light_shade, drawing_state().dark_shade = colours.dark_shade;
  drawing_state().base_colour = colours.base_colour;
  si.running = was_running;
  char line[48];
  std::snprintf(line, sizeof line, "SliderEventProc() = %d", result);
  protocol(line);
  return result;
}

}  // namespace qe
