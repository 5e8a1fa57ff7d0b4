#include "server/forms/object_event.h"

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/memory.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_hit.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/pointer_trail.h"
#include "server/core/standin_pointer.h"
#include "server/core/standin_pointing.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/button_event.h"
#include "server/forms/draw_env.h"
#include "server/forms/gestures.h"
#include "server/forms/pressed_objects.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_pressing.h"
#include "server/forms/press_wait.h"
#include "server/forms/splitters.h"
#include "server/forms/standin_frames.h"
#include "server/forms/view_scroll.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/text_queries.h"
#include "server/objects/trees.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/window_areas.h"
#include "server/render/hit_object.h"
#include "server/render/object_colors.h"
#include "server/render/object_draw.h"
#include "server/render/object_geometry.h"
#include "server/render/object_redraw.h"
#include "server/render/object_text_colors.h"
#include "server/win32/draw_targets.h"

namespace qe {
namespace {

constexpr uint32_t kHandleSelectable = 0x1, kHandleReports = 0x8, kHandleRepeat = 0x100, kHandleFocus = 0x400;
constexpr uint32_t kHandleRadio = 0x800, kHandleToggle = 0x1000, kHandlePointerEvents = 0x40000;
constexpr uint32_t kHandleNoPointerInput = 0x2000000, kHandleReportLine = 0x4000000;
constexpr uint32_t kHandleFocusEvents = 0x8000000, kHandleConfine = 0x40000000;
constexpr uint32_t kAttrBoxFirst = 0x800;
constexpr uint8_t kStatMarked = 0x10, kStatChecked = 0x2;
constexpr int32_t kEventFocusChanged = -46, kEventSize = -10, kEventCloseRegisterPage = -87;
constexpr int32_t kEventWindowInside = -17, kEventMarkedObj = -22;
constexpr int32_t kNoChoice = -12345678;
constexpr int kFlagListPress = 7, kFlagArrowIcons = 26, kFlagSpinDraw = 22, kFlagLineGroup = 233;
constexpr int kFlagNoConfine = 78;
// A page switch waits for the release, but never for ever: a lost button-up
// must not stall every client.
constexpr int32_t kTabReleaseLimitMs = 5000;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }
bool is_line(const obj_rec* o) { return o->typ == QE_H_LINE || o->typ == QE_V_LINE; }
bool own_pointer_types(int16_t t) { return t == QE_L_BOX || t == QE_BITMAP || t == QE_G_BOX || t == QE_I_BOX; }
bool is_space_char(int32_t k) { return k == 0x20 || k == 0xA0 || k == 0x3000 || k == 0x303F; }
bool left_down() { return pointer_button_word() & kButtonLeft; }

int32_t tree_number(const obj_rec* tree) { return tree->name; }

// One dispatch: the state of the steps from admission to completion.
class Dispatch {
 public:
  Dispatch(obj_rec* tree, int32_t x, int32_t y, int32_t key) : tree_(tree), x_(x), y_(y), key_(key) {}
  int32_t run();

 private:
  bool choose();
  bool search();
  bool band_hit(const obj_rec* line) const;
  bool ends_search(obj_rec* o);
  int32_t touch_gesture(obj_rec*& o);
  bool before_dispatch();
  int32_t drop_press();
  void focus();
  int32_t normal_dispatch();
  int32_t button_press();
  int32_t icon_button(const void* image, const char16_t* text);
  int32_t drop_down();
  int32_t text_list();
  int32_t register_press();
  int32_t complete(int32_t result);
  void refresh();
  bool is_window() const { return obj_ == tree_; }
  // The hit tests of objects measure from the pointer in the objects' own
  // (window) coordinates.
  template <typename F>
  int32_t in_window_coordinates(F test) const {
    const PointerPosition screen = pointer_position();
    pointer_position() = {wx_, wy_};
    const int32_t r = test();
    pointer_position() = screen;
    return r;
  }
  QeRect screen_rect(const obj_rec* o) const {
    return {o->x + origin_x_, o->y + origin_y_, o->width, o->height};
  }

  obj_rec* tree_;
  int32_t x_, y_, key_;
  int32_t wx_ = 0, wy_ = 0;  // the press in window coordinates
  int32_t origin_x_ = 0, origin_y_ = 0;
  draw_env* env_ = nullptr;
  int32_t rsc_ = -1;
  int32_t tree_no_ = -1;
  window_rec* w_ = nullptr;
  obj_rec* obj_ = nullptr;  // the chosen object; the end record when none
  int32_t hit_ = 0;
  int32_t side_ = 0;
  int32_t area_ = -1;
  int32_t effective_type_ = 0;
  int32_t candidate_ = -1;  // a box to mark in editing modes, by number
  bool owed_release_ = false;
  bool gesture_done_ = false;
  obj_rec* lent_focus_ = nullptr;
  obj_rec* took_focus_ = nullptr;
  area_rec* scratch_ = nullptr;
};

bool Dispatch::band_hit(const obj_rec* line) const {
  QeRect band;
  if (line->typ == QE_H_LINE) band = {line->x, line->y - 16, line->width, line->height + 33};
  else band = {line->x - 16, line->y, 33, line->height};
  return point_in_box(band, wx_, wy_) != 0;
}

int32_t Dispatch::touch_gesture(obj_rec*& o) {
  const int16_t t = o->typ;
  if (t == QE_ETEXT || t == QE_COMBO_BOX || t == QE_SPIN_CONTROL) return 0;
  if (t == QE_BITMAP && (o->handle & 0x20)) return 0;
  if (t == QE_G_BOX) touch_track(o, 1);
  const int32_t number = o->name;
  const int32_t g = WaitForGesture(o, x_, y_);
  window_rec* w = nullptr;
  obj_rec* head = tree_;
  (void)refresh_obj_ptrs(rsc_, tree_no_, number, &w, &head, &o);
  if (head) tree_ = head;
  return g;
}

// Whether the hit object ends the search (outside editing modes, or for the
// remembered box).
bool Dispatch::ends_search(obj_rec* o) {
  if (own_pointer_types(o->typ)) return true;
  if (!(o->handle & kHandleSelectable)) return false;
  return o->typ != QE_REGISTER || object_area_at(o, x_, y_) != -1;
}

bool Dispatch::search() {
  DispatchState& d = dispatch_state();
  const bool touch = pointer_mode() == kPointerTouch;
  const int32_t passes = touch ? 3 : 2;
  const int32_t saved_flag = test_state_flag(kFlagExactTargets);
  const bool saved_widening = pointer_state().widening_off;
  obj_rec* found = nullptr;
  for (int32_t pass = 0; pass < passes && !found && !gesture_done_; ++pass) {
    const bool exact = pass < 2;
    if (exact) set_state_flag(kFlagExactTargets);
    else clear_state_flag(kFlagExactTargets);
    pointer_state().widening_off = exact;
    for (obj_rec* o = tree_end(tree_) - 1; o > tree_ && !found; --o) {
      const bool selectable_line = is_line(o) && (o->handle & kHandleSelectable);
      if (touch && pass == 0) {
        if (selectable_line && obj_is_visible(o) && band_hit(o)) {
          found = o;
          hit_ = 1;
          d.touch_line_hit = true;
        }
        continue;
      }
      if (touch && selectable_line) continue;
      const int32_t code = in_window_coordinates([&] { return hit_test_obj_handles(o, wx_, wy_); });
      if (code < (!touch && pass == 0 ? 2 : 1)) continue;
      hit_ = code;
      const int32_t number = o->name;
      int32_t g = touch ? touch_gesture(o) : 0;
      if (!o) break;
      if (g != 0 && g != kGestureDoubleClick) {
        gesture_done_ = true;  // performed already: the window takes the press
        break;
      }
      if (d.editing_mode > 0) {
        const bool box = o->typ == QE_REGISTER || (o->typ == QE_GROUP_BOX && o->design != 18);
        if (!(key_ == kKeyMouseLeft && box)) {
          found = o;
          break;
        }
        const RegisterLayout* l = o->typ == QE_REGISTER ? layout_register_tabs(o) : nullptr;
        if ((l && o->height - l->page.h <= 8) || !in_window_coordinates([&] { return pointer_in_obj(o); })) {
          found = o;
          break;
        }
        if (candidate_ == -1) candidate_ = number;
      }
      if (ends_search(o)) found = o;
    }
  }
  if (saved_flag) set_state_flag(kFlagExactTargets);
  else clear_state_flag(kFlagExactTargets);
  pointer_state().widening_off = saved_widening;
  obj_ = found;
  return found != nullptr;
}

bool Dispatch::choose() {
  DispatchState& d = dispatch_state();
  w_ = find_window_of_obj(tree_);
  if (pointer_mode() == kPointerThird && w_ && valid(w_->active_input)) {
    obj_ = w_->active_input;
    hit_ = 1;
  } else if (d.editing_mode != 4 && d.editing_mode != 5) {
    (void)search();
  }
  if (gesture_done_) {
    obj_ = tree_;
    hit_ = 0;
  } else if (!obj_ || obj_ == tree_) {
    if (d.editing_mode > 0) {
      obj_ = tree_;
      hit_ = point_in_box(QeRect{tree_->x, tree_->y, tree_->width, tree_->height}, x_, y_);
      origin_x_ = origin_y_ = 0;
    } else {
      obj_ = tree_end(tree_);
      hit_ = 0;
    }
  }
  if (obj_ != tree_ && obj_->typ != QE_END_OF_TREE) (void)select_obj_font(obj_, -1, -1);
  return true;
}

// Steps of the press before the object's procedure: clipboard, side
// buttons, the edit fields' menu, the window, the acceptance.
bool Dispatch::before_dispatch() {
  DispatchState& d = dispatch_state();
  const int32_t mode = pointer_mode();
  const bool end = obj_->typ == QE_END_OF_TREE;
  if (mode == kPointerMouse && (pointer_button_word() & kButtonMiddle) &&
      (obj_->typ == QE_ETEXT || obj_->typ == QE_COMBO_BOX))
    (void)clipboard_copy(obj_, nullptr);
  side_ = post_side_button_events(obj_);
  effective_type_ = obj_->typ;
  if (obj_->typ == QE_COMBO_BOX) {
    // The text part: the box less its drop-down button on the right.
    const QeRect text{obj_->x, obj_->y, obj_->width - obj_->height, obj_->height};
    if (point_in_box(text, wx_, wy_)) effective_type_ = QE_ETEXT;
  }
  if (effective_type_ == QE_ETEXT && !end) {
    GestureState& g = gesture_state();
    if (mode == kPointerTouch && left_down() && !is_keyboard_task(current_task()) && pointer_trail().count >= 1) {
      const uint32_t first = uint32_t(pointer_trail().samples[0].tick);
      int32_t c = 0;
      for (;;) {
        c = classify_gesture();
        if (c != 0 || !left_down()) break;
        if (int32_t(qe_get_ticks() - first) > g.long_press_ms) {
          c = classify_gesture();
          break;
        }
        if (main_loop_hooks().poll_input) main_loop_hooks().poll_input();
        (void)pump_pointer_events(nullptr, nullptr, mode);
        wait_for_event(-1);
      }
      if (c == kGestureTouchRight && tree_->event_mode == 0) {
        edit_context_menu(obj_);
        return false;
      }
    }
    if (mode == kPointerMouse && !left_down() && key_ == kKeyMouseRight && tree_->event_mode == 0) {
      edit_context_menu(obj_);
      return false;
    }
  }
  w_ = find_window_of_obj(tree_);
  if (!w_) return false;
  if (obj_->typ == QE_REGISTER)
    for (obj_rec* r = tree_ + 1; r->typ != QE_END_OF_TREE; ++r)
      if (r->typ == QE_REGISTER) (void)layout_register_tabs(r);
  if (pointer_button_word() && side_ == 0 && obj_->typ == QE_G_BOX && (obj_->handle & kHandlePointerEvents) &&
      (obj_->attr & kAttrBoxFirst)) {
    post_pointer_event(obj_, 1);
    set_state_flag(kFlagPressReported);
    owed_release_ = true;
  }
  if (d.touch_line_hit) return true;
  const bool missed = !is_window() && !hit_test_obj_type(obj_, wx_, wy_);
  if (side_ == 1 || missed) {
    (void)drop_press();
    return false;
  }
  return true;
}

int32_t Dispatch::drop_press() {
  DispatchState& d = dispatch_state();
  if (tree_->event_mode == 1 && !(obj_->stat & kStatMarked)) redraw_window_objects(tree_, 0);
  d.current_event_object = nullptr;
  if ((obj_->handle & kHandleConfine) && !test_state_flag(kFlagNoConfine)) {
    const QeRect r = screen_rect(obj_);
    set_pointer_flags(&r, r.w > 0 && r.h > 0 ? 1 : 0);
  }
  if (owed_release_) {
    while (pointer_button_word()) {
      if (main_loop_hooks().poll_input) main_loop_hooks().poll_input();
      wait_for_event(-1);
      (void)pump_pointer_events(nullptr, nullptr, pointer_mode());
    }
    clear_state_flag(kFlagPressReported);
    post_pointer_event(obj_, 0);
  }
  if ((obj_->handle & kHandleConfine) && (obj_->handle & kHandleSelectable) && !test_state_flag(kFlagNoConfine))
    set_pointer_flags(nullptr, 0);
  return -1;
}

void Dispatch::focus() {
  if (!w_ || w_->active_input == obj_) return;
  if (is_line(obj_)) {
    obj_rec* f = w_->active_input;
    if (valid(f) && f->typ == QE_L_BOX && f->event_mode == 3) {
      (void)SetActiveInputObject(f, 0x100);
      lent_focus_ = f;
    }
    return;
  }
  obj_rec* old = valid(w_->active_input) ? w_->active_input : nullptr;
  (void)SetActiveInputObject(obj_, 0x101);
  took_focus_ = obj_;
  if ((old && (old->handle & kHandleFocusEvents)) || (obj_->handle & kHandleFocusEvents) ||
      (tree_->handle & kHandleFocusEvents))
    (void)post_task_event(w_->task, tree_no_, kEventFocusChanged, dispatch_state().current_key, -1, -1, -1, -1,
                          old ? old->name : -1, obj_->name, 0);
}

ButtonLook label_look(obj_rec* o) {
  ButtonLook look;
  look.colour = object_label_color(o);
  if (look.colour == -1) look.colour = drawing_state().base_colour;
  look.handle = o->handle;
  look.attr = o->attr;
  const int8_t design = int8_t(o->design);
  if (design < 0) {
    look.has_frame = object_frame_style(o, &look.frame) != 0;
  } else if (design < 20 && core_tables().frame_styles) {
    look.frame = core_tables().frame_styles[design];
    look.has_frame = true;
  }
  return look;
}

int32_t Dispatch::button_press() {
  obj_rec* o = obj_;
  const bool sw = o->typ == QE_SWITCH || o->typ == QE_SWITCH_BOX;
  ButtonLook look = label_look(o);
  const bool own_text = (o->typ == QE_BTEXT || o->typ == QE_SWITCH) && o->text >= 0;
  look.text = own_text ? get_obj_text_ptr(o) : nullptr;
  if (is_standard_button(o->typ)) look.text = system_text(-(o->typ == QE_CANCEL_BOX ? 2 : o->typ == QE_OK_BOX ? 3
                                                              : o->typ == QE_CONTINUE_BOX ? 4 : o->typ == QE_YES_BOX ? 5 : 6));
  if (sw) {
    (void)object_shade_colors(o);
    if (o->active_color != 0xff) look.colour = o->active_color;
    QeRect text{}, check{};
    frame_style entry{}, check_entry{};
    (void)object_frame_insets(o, &text, &check, &entry, &check_entry);
    if (point_in_box(check, wx_, wy_)) {
      look.text = nullptr;
      look.drawing_type = 2;
    }
    look.handle &= ~0x1000004u;
  }
  post_pointer_event(o, 1);
  const int32_t res = ButtonEventProc(screen_rect(o), o, look, (o->handle & kHandleRepeat) ? 300 : -1, o->stat);
  refresh();
  if (!obj_) return -1;
  o = obj_;
  int32_t result = res == 1 ? o->name : -1;
  if (res != -1) post_pointer_event(o, 0);
  if (!(o->handle & kHandleToggle) && !sw) {
    if (res == 1) select_radio(o);
  } else if (res == -1) {
    _obj_draw(o);
  } else if (res == 1) {
    const bool on = (o->handle & kHandleRadio) ? true : !(o->stat & kStatChecked);
    if (on) select_radio(o);
    (void)set_state(o, kStatChecked, on ? 1 : 0);
  }
  return result;
}

int32_t Dispatch::icon_button(const void* image, const char16_t* text) {
  obj_rec* o = obj_;
  ButtonLook look = label_look(o);
  const text_style style = get_text_style(look.colour, object_label_color(o), image, text,
                                          (o->handle & kHandleRepeat) ? 300 : -1, o->handle, o->attr, 0, o->stat);
  look.type = 1;
  look.image = style.image;
  look.text = style.text;
  post_pointer_event(o, 1);
  const int32_t res = ButtonEventProc(screen_rect(o), o, look, style.repeat_ms, o->stat);
  refresh();
  int32_t result = -1;
  if (obj_ && res == 1) {
    o = obj_;
    result = o->name;
    select_radio(o);
    if (o->handle & (kHandleRadio | kHandleToggle)) {
      const bool on = (o->handle & kHandleRadio) ? true : !(o->stat & kStatChecked);
      (void)set_state(o, kStatChecked, on ? 1 : 0);
    }
  }
  if (obj_ && res != -1 && test_state_flag(kFlagPressReported)) post_pointer_event(obj_, 0);
  clear_state_flag(kFlagArrowIcons);
  return result;
}

int32_t Dispatch::drop_down() {
  obj_rec* o = obj_;
  const int32_t mode = pointer_mode();
  int32_t res = edit_field_click(o, x_, y_);
  o->stat |= kStatChecked;
  const bool repeats = o->typ == QE_SPIN_CONTROL || o->typ == QE_P_BOX;
  if (repeats && (mode == kPointerMouse || mode == kPointerTouch)) {
    while (left_down() && res != -1) {
      int32_t x = x_, y = y_;
      obj_rec* again = o;
      if (!wait_while_pressed(100, &x, &y, &again, nullptr)) break;
      if (!again) return -1;
      o = again;
      res = edit_field_click(o, x, y);
    }
  }
  o->stat &= uint8_t(~kStatChecked);
  DispatchState& d = dispatch_state();
  const bool redraw = repeats || (o->typ == QE_SELECTION_BOX && o->design != 2);
  if (redraw) {
    if (o->typ != QE_SPIN_CONTROL || !test_state_flag(kFlagSpinDraw)) d.edit_redraw = 2;
    (void)obj_draw(o, tree_);
    d.edit_redraw = 0;
  }
  if (o->typ != QE_COMBO_BOX) return res != -1 && res != kNoChoice ? o->name : -1;
  if (res != kNoChoice && res != -1) {
    const int32_t index = cur_state_index(o);
    char16_t** text = get_entry_text(o, index);
    (void)set_text(o, text ? *text : nullptr);
    (void)etext_commit(o);
    if (o->handle & kHandleReportLine) {
      (void)post_task_event(w_->task, tree_no_, o->name, 0, -1, -1, -1, -1, -1, index, -1);
      d.current_key = 0;
    }
  }
  return -1;
}

int32_t Dispatch::text_list() {
  obj_rec* o = obj_;
  if (o->event_mode == 2 && is_space_char(key_)) {
    bitset_put(o, o->v_pos, -1);
    o->handle &= ~kHandleFocus;
    (void)SetActiveInputObject(o, 0x101);
    return -1;
  }
  if (tree_->event_mode < 2 && is_space_char(key_)) unget_input_record(key_);
  const int32_t was = test_state_flag(kFlagListPress);
  set_state_flag(kFlagListPress);
  const int32_t res = TextListEventProc(o, x_, y_, key_);
  if (!was) clear_state_flag(kFlagListPress);
  refresh();
  return res != -1 && obj_ ? obj_->name : -1;
}

int32_t Dispatch::register_press() {
  obj_rec* o = obj_;
  if (area_ == -8) {
    const RegisterLayout* l = layout_register_tabs(o);
    if (!l) return -1;
    ButtonLook look;
    if (core_tables().frame_styles) {
      look.frame = core_tables().frame_styles[4];
      look.has_frame = true;
    }
    look.colour = drawing_state().background_colour;
    look.type = 1;
    look.handle = kHandleSelectable;
    const QeRect r{l->close.x + origin_x_, l->close.y + origin_y_, l->close.w, l->close.h};
    const int32_t res = ButtonEventProc(r, o, look, -1, 0);
    refresh();
    if (res == 1 && obj_)
      (void)post_task_event(w_->task, tree_no_, kEventCloseRegisterPage, dispatch_state().current_key, -1, -1, -1,
                            obj_->name, -1, cur_state_index(obj_), -1);
    return -1;
  }
  if (area_ < -1 && area_ != kEventWindowInside) {
    (void)scroll_view_pointer(o);
    return -1;
  }
  if (area_ < 0) return -1;
  if (area_ == cur_state_index(o)) {
    (void)scroll_view_pointer(o);
    return -1;
  }
  set_switch_state(o, area_);
  int32_t x = x_, y = y_;
  obj_rec* again = o;
  (void)wait_while_pressed(kTabReleaseLimitMs, &x, &y, &again, nullptr);
  obj_ = again;
  return -1;
}

int32_t Dispatch::normal_dispatch() {
  DispatchState& d = dispatch_state();
  focus();
  d.current_event_object = obj_;
  const int32_t mode = pointer_mode();
  int32_t result = -1;
  int16_t type = int16_t(effective_type_);
  if (obj_->typ == QE_COMBO_BOX && mode == kPointerThird) type = QE_COMBO_BOX;
  const uint32_t design_flags = uint32_t(design_state().effective_flags);
  const bool icon_dialogue = (tree_->structur == 0 && (design_flags & 0x2)) || (tree_->structur == 2 && (design_flags & 0x1));
  switch (type) {
    case QE_CANCEL_BOX: case QE_OK_BOX: case QE_CONTINUE_BOX: case QE_YES_BOX: case QE_NO_BOX:
      result = icon_dialogue ? icon_button(nullptr, nullptr) : button_press();
      break;
    case QE_BTEXT: case QE_SWITCH: case QE_SWITCH_BOX:
      result = button_press();
      break;
    case QE_ETEXT:
      result = EditEventProc(obj_, x_, y_, key_);
      break;
    case QE_L_BOX:
      result = text_list();
      break;
    case QE_P_BOX: case QE_SELECTION_BOX: case QE_COMBO_BOX: case QE_SPIN_CONTROL:
      result = drop_down();
      break;
    case QE_BICON: {
      const char16_t* text = get_obj_text_ptr(obj_);
      result = icon_button(nullptr, text && *text ? text : nullptr);
      break;
    }
    case QE_ICON: case QE_BITMAP:
      if (obj_->typ == QE_BITMAP && (obj_->handle & kHandleSelectable) && obj_->event_mode == 0) obj_->event_mode = 1;
      result = obj_->event_mode == 0 ? IconButtonEventProc(obj_, x_, y_)
                                     : BitmapEditEventProc(obj_, x_, y_, origin_x_, origin_y_);
      break;
    case QE_G_BOX:
      result = VectorGraphicEventProc(obj_, x_, y_, origin_x_, origin_y_);
      break;
    case QE_H_LINE: case QE_V_LINE: {
      int32_t lo = 0, hi = 0;
      splitter_range(obj_, &lo, &hi);
      if (move_box(obj_, lo, hi) == 1 && (obj_->handle & kHandleReports))
        (void)post_task_event(w_->task, tree_no_, kEventSize, d.current_key, -1, -1, -1, -1, -1, -1, -1);
      break;
    }
    case QE_SLIDER_BOX:
      result = SliderEventProc(obj_, x_, y_, key_);
      if (result == -1 || mode == kPointerThird) _obj_draw(obj_);
      break;
    case QE_LEFT_BOX: case QE_RIGHT_BOX: case QE_UP_BOX: case QE_DOWN_BOX:
      if (test_state_flag(kFlagArrowIcons)) result = icon_button(nullptr, nullptr);
      break;
    case QE_I_BOX:
      result = IconListEventProc(obj_, x_, y_);
      break;
    case QE_REGISTER:
      result = register_press();
      break;
    default:
      break;
  }
  refresh();
  if (lent_focus_ && valid(lent_focus_)) {
    lent_focus_->handle &= ~kHandleFocus;
    (void)SetActiveInputObject(lent_focus_, 0x101);
  } else if (obj_ && obj_ == took_focus_ && find_window_of_obj(obj_)) {
    (void)SetActiveInputObject(obj_, 0x101);
  }
  return result;
}

void Dispatch::refresh() {
  if (!obj_ || obj_->typ == QE_END_OF_TREE || obj_ == tree_) return;
  window_rec* w = w_;
  obj_rec* head = tree_;
  obj_rec* o = obj_;
  (void)refresh_obj_ptrs(rsc_, tree_no_, o->name, &w, &head, &o);
  w_ = w;
  if (head) tree_ = head;
  obj_ = o;
}

int32_t Dispatch::complete(int32_t result) {
  DispatchState& d = dispatch_state();
  if (owed_release_ && obj_ && test_state_flag(kFlagPressReported) && (obj_->handle & kHandleReports))
    post_pointer_event(obj_, 0);
  if (owed_release_) clear_state_flag(kFlagPressReported);
  if (!obj_) result = -1;
  if (candidate_ != -1) {
    obj_rec* c = find_obj(tree_no_, candidate_);
    if (c && !(c->stat & kStatMarked)) (void)set_state(c, kStatMarked, 1);
  }
  const bool reports = obj_ && obj_->typ != QE_END_OF_TREE && (obj_->handle & kHandleReports);
  if (result != kEventMarkedObj && result != -34 && !reports && d.editing_mode == 0) result = -1;
  (void)mem_free(scratch_);
  scratch_ = nullptr;
  free_env(env_);
  if (result == -1 && d.editing_mode == 3 && !d.redraw_once) {
    (void)form_redraw(-1);
    d.redraw_once = 1;
    result = kEventWindowInside;
  }
  if (obj_ && result == obj_->name && is_line(obj_) && check_line_style(obj_) && d.editing_mode > 0) {
    set_state_flag(kFlagLineGroup);
    redraw_window_objects(tree_, 1);
    clear_state_flag(kFlagLineGroup);
  }
  d.current_event_object = nullptr;
  erase_scroll_overlay();
  if (result == -1 && obj_ && obj_->typ != QE_END_OF_TREE && obj_->design == 5) result = obj_->name;
  d.button_still_held = (pointer_button_word() & (kButtonLeft | kButtonRight)) != 0;
  return result;
}

int32_t Dispatch::run() {
  DispatchState& d = dispatch_state();
  env_ = alloc_env();
  rsc_ = current_rsc();
  tree_no_ = tree_number(tree_);
  d.editing_mode = d.editing_suspended ? 0 : tree_->event_mode;
  d.clicked = 0;
  d.touch_line_hit = false;
  d.current_key = key_;
  (void)select_object_window(tree_);
  if (select_window_area(tree_, 0) != 0) {
    free_env(env_);
    return -1;
  }
  origin_x_ = drawing_state().origin_x;
  origin_y_ = drawing_state().origin_y;
  wx_ = x_ - origin_x_;
  wy_ = y_ - origin_y_;
  EventPosition& ep = event_position();
  ep.x1 = wx_;
  ep.y1 = wy_;
  tree_ = sort_tree(tree_);
  for (obj_rec* r = tree_ + 1; r->typ != QE_END_OF_TREE; ++r)
    if (r->typ == QE_REGISTER) (void)layout_register_tabs(r);
  (void)choose();
  if (!before_dispatch()) {
    d.current_event_object = nullptr;
    if (owed_release_) clear_state_flag(kFlagPressReported);
    free_env(env_);
    return -1;
  }
  proto_obj_event("\x0c" "ObjectEventProc()", obj_, 0);
  scratch_ = static_cast<area_rec*>(mem_alloc(long(sizeof(area_rec))));
  (void)object_draw_class(obj_);
  const int32_t windows = int32_t(window_stack().size());
  if (drawing_state().target_window_index > windows - 1) drawing_state().target_window_index = windows - 1;
  if (obj_->typ == QE_REGISTER && hit_ == 1) {
    area_ = object_area_at(obj_, x_, y_);
    if (area_ < -1 && area_ != kEventWindowInside) d.editing_mode = 0;
  }
  if (obj_->typ == QE_BITMAP && obj_->structur >= 0 && d.editing_mode > 0) {
    area_rec work;
    if (calc_obj_work_area(obj_, &work, 0, 0) != 0 || !point_in_box(work.rect[kAreaClient], wx_, wy_))
      d.editing_mode = 0;
  }
  if (scratch_) (void)calc_window_areas(tree_, scratch_);
  if (d.editing_mode > 0) mark_edit_press(tree_, obj_, hit_, side_);
  const bool end = obj_->typ == QE_END_OF_TREE;
  const bool to_edit = (d.editing_mode > 0 && (area_ == -1 || area_ == kEventWindowInside || obj_->typ != QE_REGISTER)) ||
                       end || (!(obj_->handle & kHandleSelectable) && !own_pointer_types(obj_->typ)) ||
                       (d.capture_object && d.capture_object != obj_);
  if (d.editing_mode == 0 && (obj_->handle & kHandleConfine) && !(obj_->handle & kHandleSelectable) && w_)
    clip_cursor(int32_t(0x80000032), w_->window, obj_->name);
  int32_t result;
  if (to_edit) result = d.editing_mode > 0 ? handle_edit_press(tree_, obj_, hit_, side_) : -1;
  else result = normal_dispatch();
  if (obj_ && obj_->typ == QE_END_OF_TREE) obj_ = nullptr;
  return complete(result);
}

}  // namespace

DispatchState& dispatch_state() {
  static DispatchState s;
  return s;
}

obj_rec*& handled_object() { return dispatch_state().current_event_object; }

int32_t ObjectEventProc(obj_rec* tree, int32_t x, int32_t y, int32_t key) {
  if (!valid(tree) || tree->typ != QE_FIRSTOBJECT) return -1;
  const int32_t mode = pointer_mode();
  if ((mode == kPointerMouse || mode == kPointerTouch) && (tree->handle & kHandleNoPointerInput) &&
      tree->event_mode == 0)
    return -1;
  clear_finished_gesture();
  Dispatch dispatch(tree, x, y, key);
  const int32_t result = dispatch.run();
  proto_obj_event("\x9d" "ObjectEventProc() = %ld", tree, long(result));
  return result;
}

}  // namespace qe
