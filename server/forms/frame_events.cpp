#include "server/core/window_queries.h"
#include "server/core/window_stack_paths.h"
#include "server/core/poll_input.h"
#include "server/forms/frame_events.h"

#include <algorithm>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "platform/display.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/tasks.h"
#include "server/forms/button_event.h"
#include "server/core/pointer_pump.h"
#include "server/core/window_buffers.h"
#include "server/core/window_commands.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/form_redraw.h"
#include "server/forms/frame_hit.h"
#include "server/forms/frame_ops.h"
#include "server/forms/object_event.h"
#include "server/forms/window_ops.h"
#include "server/forms/window_records.h"
#include "server/objects/area_rec.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/render/sliders/slider_events.h"
#include "server/render/visible_pieces.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/window_proc.h"

namespace qe {

QeRect new_window_rect{-1, -1, -1, -1};
int32_t frame_action_depth = 0;
bool frame_double_clicked = false;

namespace {

constexpr int kFlagFramesOff = 75;
constexpr int kFlagFrame32 = 32, kFlagFrame48 = 48, kFlagFrame7 = 7, kFlagFrame77 = 77;
constexpr int kFlagInputWaiting = 23;
constexpr int kFlagButtonShown = 174;
constexpr int32_t kElementVArrows = 0x100;
constexpr int32_t kElementMaximise = 0x4;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr uint32_t kHandleResizable = 0x40000, kHandleDragAnywhere = 0x200;
constexpr uint32_t kButtonsLeft = 1;
constexpr int32_t kTopBand = 20;
// A lost button-up must not hold the server: a drag gives up after this.
constexpr uint32_t kDragLimitMs = 10000;

bool in(const QeRect& r, int32_t x, int32_t y) {
  return area_present(r) && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}
void centre_of(const QeRect& r, int32_t* x, int32_t* y) { *x = r.x + r.w / 2, *y = r.y + r.h / 2; }

int32_t screen_height() { return screen_state().height_1 + 1; }
platform::Display* display() { return screen_state().display.get(); }

// What FrameEventProc keeps across its steps.
struct Frame {
  area_rec* a;
  obj_rec* object;
  obj_rec* tree;
  window_rec* w;
  int32_t x, y;
  int32_t key;
  bool key_press = false;  // a key stands for a press at (x, y)
  bool suppress;
  int32_t kept_arrow = 0;  // an arrow left while held, drawn back at the end
};

bool is_window(const Frame& f) { return f.object->typ == QE_FIRSTOBJECT; }

platform::Edge edge_of(int32_t part) {
  switch (part) {
    case kHitTopLeft: return platform::Edge::TopLeft;
    case kHitTop: return platform::Edge::Top;
    case kHitTopRight: return platform::Edge::TopRight;
    case kHitRight: return platform::Edge::Right;
    case kHitBottomRight: return platform::Edge::BottomRight;
    case kHitBottom: return platform::Edge::Bottom;
    case kHitBottomLeft: return platform::Edge::BottomLeft;
    default: return platform::Edge::Left;
  }
}

// Follows the pointer until the buttons are up (or the limit passed).
void wait_release(int32_t* x, int32_t* y) {
  const uint32_t start = qe_get_ticks();
  while (pump_pointer_events(x, y, pointer_mode()) && qe_get_ticks() - start < kDragLimitMs) wait_for_event(-2);
}

bool interaction_refused(const Frame& f) {
  return f.suppress && !f.key && (pointer_mode() == kPointerThird || !(pointer_button_word() & kButtonsLeft));
}

// Step 10: the resize, left to the platform's interactive resize.
int32_t resize(Frame& f, int32_t part) {
  if (interaction_refused(f)) {
    f.x = f.y = -1;
    return -1;
  }
  new_window_rect = {-1, -1, -1, -1};
  platform::Display* d = display();
  if (!f.w || !d) return -1;
  int32_t min_w = 0, min_h = 0;
  if (window_outer_size(f.tree, &min_w, &min_h)) {
    // Never above the present size: the window must stay where it is.
    if (const auto client = d->client_rect(platform::WindowId(f.w->window))) {
      min_w = std::min(min_w, int32_t(client->width()));
      min_h = std::min(min_h, int32_t(client->height()));
    }
    (void)d->set_size_limits(platform::WindowId(f.w->window), {min_w, min_h}, {0x7fff, 0x7fff});
  }
  const bool started = d->begin_interactive_resize(platform::WindowId(f.w->window), edge_of(part));
  // The resize runs on after the press: the window procedure tells the task
  // of the new size once it ends.
  if (started && f.tree->event_mode) window_proc_state().frame_resize = platform::WindowId(f.w->window);
  // Windows drawn through their own buffer report the size; the others
  // tell it through the platform's own size messages.
  return started && get_window_buffer_mode(f.tree) ? kEventSize : -1;
}

// A maximised window follows the pointer only once it left the top band:
// then it is restored with its centre under the pointer. False when the
// button came up first.
bool leave_maximised(Frame& f) {
  const uint32_t start = qe_get_ticks();
  int32_t x = f.x, y = f.y;
  bool held = (pointer_button_word() & kButtonsLeft) != 0;
  while (held && y >= screen_height() - kTopBand && qe_get_ticks() - start < kDragLimitMs) {
    wait_for_event(-2);
    held = pump_pointer_events(&x, &y, pointer_mode()) != 0;
  }
  f.x = x, f.y = y;
  if (!held || y >= screen_height() - kTopBand) return false;
  const int32_t depth = frame_action_depth;
  frame_action_depth = 0;
  (void)manage_window(f.w->window, kEventNormalized);
  frame_action_depth = depth;
  const int32_t w = f.w->normal_w, h = f.w->normal_h;
  f.w->normal_x = x - w / 2;
  f.w->normal_y = y + 10 - h;
  if (platform::Display* d = display()) (void)d->confine_pointer(nullptr);
  return true;
}

// Step 11 for a drag area or the caption: double click, leaving the
// maximised state, the move and the drop at the top of the screen.
int32_t drag(Frame& f) {
  obj_rec* tree = f.tree;
  const bool maximisable = tree->elements & kElementMaximise;
  if (!f.key && maximisable && wait_pointer_release(&f.x, &f.y, 0)) {
    frame_double_clicked = true;
    return kEventMaximized;
  }
  if (!f.w) return -1;
  if ((tree->attr & kAttrMaximised) && !f.key && !leave_maximised(f)) return -1;
  if (interaction_refused(f) || (!f.key && !(pointer_button_word() & kButtonsLeft))) return -1;
  if (platform::Display* d = display()) (void)d->begin_interactive_move(platform::WindowId(f.w->window));
  const int32_t start_y = f.y;
  wait_release(&f.x, &f.y);
  if ((tree->attr & kAttrMaximised) || !maximisable) return kEventMove;
  const int32_t mode = pointer_mode();
  const bool top_row = mode == kPointerMouse && f.y >= screen_height() - 1;
  const bool flicked_up =
      mode == kPointerTouch && f.y > start_y && tree->y + tree->height >= screen_height() - kTopBand;
  if (top_row || flicked_up) {
    (void)manage_window(f.w->window, kEventMaximized);
    return kEventMaximized;
  }
  return kEventMove;
}

int32_t frame_button(Frame& f, int32_t area, int32_t part, int32_t result) {
  const QeRect r = f.a->rect[area];
  pressed_frame_object = f.object;
  pressed_frame_part = part;
  set_state_flag(kFlagButtonShown);
  const int32_t inside = ButtonEventProc(r, f.object, ButtonLook{}, -1, f.object->stat);
  clear_state_flag(kFlagButtonShown);
  pressed_frame_part = 0;
  pressed_frame_object = nullptr;
  return inside == 1 ? result : -1;
}

// Step 12: scroll arrows and slider tracks.
int32_t scroll_part(Frame& f, int32_t v_range, int32_t* v_pos, int32_t h_range, int32_t* h_pos) {
  struct Arrow {
    int32_t area, code, direction;
  } arrows[] = {{kAreaUp, kEventWindowUp, 2}, {kAreaDown, kEventWindowDown, 3},
                {kAreaLeft, kEventWindowLeft, 0}, {kAreaRight, kEventWindowRight, 1}};
  for (const Arrow& a : arrows) {
    const QeRect& r = f.a->rect[a.area];
    if (!in(r, f.x, f.y)) continue;
    const bool vertical = a.area <= kAreaDown;
    if (f.key_press) return a.code;
    scroll_design& sd = scroll_design_of(f.object);
    if (press_button(f.object, r, vertical ? v_range : h_range, vertical ? v_pos : h_pos, &sd.arrows, &sd, a.direction,
                     kPressFrameArrow))
      return a.code;
    f.kept_arrow = a.code;
    return -1;
  }
  if (in(f.a->rect[kAreaVTrack], f.x, f.y)) {
    (void)SliderCursorEventProc(f.object, f.a->rect[kAreaVTrack], v_range, v_pos, nullptr, kBarVertical);
    return kEventVSliderDragged;
  }
  if (in(f.a->rect[kAreaHTrack], f.x, f.y)) {
    (void)SliderCursorEventProc(f.object, f.a->rect[kAreaHTrack], h_range, h_pos, nullptr, kBarHorizontal);
    return kEventHSliderDragged;
  }
  return -1;
}

// Step 7: a key moves the pointer onto the part it stands for.
enum class KeyAction { None, Press, Move, Resize };
KeyAction place_key(Frame& f) {
  const area_rec& a = *f.a;
  const bool v_arrows = f.object->elements & kElementVArrows;
  const QeRect* part = nullptr;
  switch (f.key) {
    case kKeyWheelUp: case kKeyUp: part = v_arrows ? &a.rect[kAreaUp] : nullptr; break;
    case kKeyWheelDown: case kKeyDown: part = v_arrows ? &a.rect[kAreaDown] : nullptr; break;
    case kKeyLeft: part = &a.rect[kAreaLeft]; break;
    case kKeyRight: part = &a.rect[kAreaRight]; break;
    case kKeyPageUp: case kKeyPageDown: part = &a.rect[kAreaVTrack]; break;
    case kKeyAltSpace: part = &a.rect[kAreaClose]; break;
    case kKeyAltF7:
      centre_of(a.rect[kAreaObject], &f.x, &f.y);
      return KeyAction::Move;
    case kKeyAltF8: return KeyAction::Resize;
    default: return KeyAction::None;
  }
  if (!part || !area_present(*part)) return KeyAction::None;
  centre_of(*part, &f.x, &f.y);
  return KeyAction::Press;
}

// Step 13: a window in a window event mode takes presses its own way.
int32_t event_mode_press(Frame& f, int32_t part) {
  switch (part) {
    case kHitCaption: {
      if (!f.w) return -1;
      // A double click is reported as a move with the double-click word: the
      // stack posts no plain move, and an editor opens the window's dialog.
      if (wait_pointer_release(&f.x, &f.y, 0)) {
        frame_double_clicked = true;
        event_position().doubleclick = 1;
        return kEventMove;
      }
      if (!(pointer_button_word() & kButtonsLeft)) return -1;
      if (platform::Display* d = display()) (void)d->begin_interactive_move(platform::WindowId(f.w->window));
      wait_release(&f.x, &f.y);
      return kEventMove;
    }
    case kHitCloseButton: return frame_button(f, kAreaClose, kPartClose, kEventClose);
    case kHitMaximiseButton: return frame_button(f, kAreaMaximise, kPartMaximise, kEventMaximized);
    case kHitMinimiseButton: return frame_button(f, kAreaMinimise, kPartMinimise, kEventMinimized);
    case kHitMenuLine: return kEventMenuLine;
    case kHitInside: return kEventWindowInside;
    case kHitSystemIcon: case kHitNone: return -1;
    default: return resize(f, part);
  }
}

// Window event mode 3 redraws the forms once when a press on the frame
// does more than resize, and the task draws on from the origin that left.
void redraw_forms_once(int32_t result) {
  DispatchState& d = dispatch_state();
  if (window_event_mode != 3 || result == -1 || result == kEventSize || d.redraw_once) return;
  if (!(pointer_button_word() & kButtonsLeft)) return;
  (void)form_redraw(-1);
  d.redraw_once = 1;
  const DrawingState& s = drawing_state();
  TaskForms& t = task_forms(current_task());
  t.saved[0] = int16_t(s.origin_x), t.saved[1] = int16_t(s.origin_y);
}

int32_t run(Frame& f, int32_t v_range, int32_t* v_pos, int32_t h_range, int32_t* h_pos) {
  const KeyAction action = f.key ? place_key(f) : KeyAction::None;
  f.key_press = action == KeyAction::Press;
  if (action == KeyAction::Resize) return is_window(f) ? resize(f, kHitBottomRight) : -1;
  if (action == KeyAction::Move) return is_window(f) ? drag(f) : -1;
  const int32_t part = frame_hit_test(f.object, f.a, 0, f.x, f.y);
  const bool press = !f.key || f.key_press;
  if (window_event_mode && !f.key && is_window(f)) {
    const int32_t result = event_mode_press(f, part);
    redraw_forms_once(result);
    return result;
  }
  if (is_window(f) && (f.tree->handle & kHandleResizable) && !f.key && part >= kHitTopLeft && part <= kHitLeft)
    return resize(f, part);
  const bool on_system_icon = part == kHitSystemIcon || f.key == kKeyAltSpace;
  const bool drag_area = is_window(f) && (f.tree->handle & kHandleDragAnywhere) && !on_system_icon &&
                         is_window_drag_area(f.tree, f.x, f.y);
  if (in(f.a->rect[kAreaClient], f.x, f.y) && !drag_area) {
    if (f.key == kKeyWheelUp && v_pos) {
      *v_pos = std::max(0, *v_pos - 3);
      return kEventWindowUp;
    }
    if (f.key == kKeyWheelDown && v_pos) {
      *v_pos += 3;
      return kEventWindowDown;
    }
    return kEventWindowInside;
  }
  if (!press) return -1;
  switch (part) {
    case kHitMenuLine: return kEventMenuLine;
    case kHitCloseButton: return frame_button(f, kAreaClose, kPartClose, kEventClose);
    case kHitMaximiseButton: return frame_button(f, kAreaMaximise, kPartMaximise, kEventMaximized);
    case kHitMinimiseButton: return frame_button(f, kAreaMinimise, kPartMinimise, kEventMinimized);
    default: break;
  }
  if (on_system_icon && is_window(f)) {
    // Shown pressed while the double click is awaited.
    pressed_frame_object = f.object;
    const int32_t closed = wait_pointer_release(&f.x, &f.y, 0);
    pressed_frame_object = nullptr;
    frame_double_clicked = closed != 0;
    return closed ? kEventClose : -1;
  }
  if (is_window(f) && (drag_area || part == kHitCaption)) return drag(f);
  return scroll_part(f, v_range, v_pos, h_range, h_pos);
}

bool input_waiting(int32_t key) {
  if (key || test_state_flag(kFlagInputWaiting) || peek_input_code() != -1 || pointer_button_word()) return true;
  MainLoopHooks& h = main_loop_hooks();
  return h.poll_input && h.poll_input();
}

int32_t published_part(int32_t code) {
  switch (code) {
    case kEventWindowDown: return kPartDown;
    case kEventWindowUp: return kPartUp;
    case kEventWindowRight: return kPartRight;
    case kEventWindowLeft: return kPartLeft;
    default: return 0;
  }
}

}  // namespace

int32_t FrameEventProc(area_rec* areas, obj_rec* object, int32_t v_range, int32_t* v_pos, int32_t h_range,
                       int32_t* h_pos, int32_t* x, int32_t* y, int32_t key, int32_t suppress) {
  pressed_frame_object = nullptr;
  pressed_frame_part = 0;
  frame_double_clicked = false;
  if (test_state_flag(kFlagFramesOff) || !areas || !object || !x || !y ||
      !_qe_addr_check(reinterpret_cast<intptr_t>(object)))
    return -1;
  Frame f{areas, object, tree_head(object), nullptr, *x, *y, key, false, suppress != 0, 0};
  f.w = find_window_of_obj(object);
  const bool slider_drag = false;  // slider drags arrive with scroll bars that are worked
  const bool on_ring = pointer_mode() == kPointerTouch && !slider_drag && f.w && hit_window_frame(f.w, f.x, f.y);
  QeRect sensitive = areas->rect[kAreaObject];
  const QeRect client = areas->rect[kAreaClient];
  if (object->typ == QE_FIRSTOBJECT && client.x - sensitive.x < 3)
    sensitive = {client.x - 8, client.y - 8, client.w + 16, client.h + 16};
  if ((pointer_button_word() & kButtonsLeft) && !slider_drag && !in(sensitive, f.x, f.y) && !on_ring &&
      pointer_mode() != kPointerThird)
    return -1;

  draw_env* env = alloc_env();
  const int had32 = test_state_flag(kFlagFrame32), had48 = test_state_flag(kFlagFrame48);
  const int had7 = test_state_flag(kFlagFrame7), had77 = test_state_flag(kFlagFrame77);
  set_state_flag(kFlagFrame32), set_state_flag(kFlagFrame48), set_state_flag(kFlagFrame7);
  clear_state_flag(kFlagFrame77);
  // The frame takes the pointer itself; a popup that is shown keeps its own.
  release_capture_unless_popup();
  auto restore = [&](int32_t result) {
    free_env(env);
    if (!had32) clear_state_flag(kFlagFrame32);
    if (!had48) clear_state_flag(kFlagFrame48);
    if (!had7) clear_state_flag(kFlagFrame7);
    if (had77 && (result == -1 || result == kEventWindowInside)) set_state_flag(kFlagFrame77);
  };
  if (!input_waiting(key)) {
    restore(-1);
    return -1;
  }
  proto_obj_event("\x0c" "FrameEventProc()", object, 0);
  if (!had7) clear_state_flag(kFlagFrame7);
  if (object->typ == QE_FIRSTOBJECT) {
    set_clip(&areas->rect[kAreaObject]);
  } else {
    QeRect r;
    if (intersect_rects(client, areas->rect[kAreaObject], &r)) set_clip(&r);
  }

  int32_t result = run(f, v_range, v_pos, h_range, h_pos);

  if (f.tree->event_mode && object->typ == QE_FIRSTOBJECT &&
      (result == kEventSize || result == kEventMinimized || result == kEventMaximized))
    result = -1;
  if (f.kept_arrow) {
    draw_frame_button(f.kept_arrow, areas, object);
    result = -1;
  }
  *x = f.x, *y = f.y;
  restore(result);
  if (const int32_t part = published_part(result)) {
    pressed_frame_object = object->typ == QE_REGISTER ? nullptr : object;
    pressed_frame_part = part;
  } else {
    pressed_frame_object = nullptr;
    pressed_frame_part = 0;
  }
  proto_obj_event("\x9d" "FrameEventProc() = %ld", object, result);
  return result;
}

void draw_frame_button(int32_t code, const area_rec* areas, obj_rec* object) {
  if (!areas || !object) return;
  int32_t area, direction;
  switch (code) {
    case kEventWindowLeft: area = kAreaLeft, direction = kStepLeft; break;
    case kEventWindowRight: area = kAreaRight, direction = kStepRight; break;
    case kEventWindowUp: area = kAreaUp, direction = kStepUp; break;
    case kEventWindowDown: area = kAreaDown, direction = kStepDown; break;
    default: return;
  }
  draw_scroll_arrow(object, areas->rect[area], direction);
}

}  // namespace qe
