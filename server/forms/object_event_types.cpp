// The focus and the procedures of one dispatch by object type: buttons,
// icon buttons, drop-downs, text lists, registers and the rest of the table.
#include "server/core/focus_rules.h"
#include "server/forms/object_dispatch.h"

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
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/button_event.h"
#include "server/forms/draw_env.h"
#include "server/forms/focus.h"
#include "server/forms/gestures.h"
#include "server/forms/pressed_objects.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/move_box.h"
#include "server/forms/standin_pressing.h"
#include "server/render/registers/register_layout.h"
#include "server/render/bitmap_edit_events.h"
#include "server/objects/text_setters.h"
#include "server/text/edit/edit_fields.h"
#include "server/forms/press_wait.h"
#include "server/forms/splitters.h"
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
#include "server/render/sliders/scroll_bars.h"
#include "server/render/sliders/slider_events.h"
#include "server/win32/draw_targets.h"
#include "server/text/edit/combo_spin.h"
#include "server/text/lists/list_model.h"

namespace qe {
namespace dispatch_detail {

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
  if (is_standard_button(o->typ)) look.text = standard_button_text(o->typ);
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
  int32_t res = edit_field_click(o, x_, y_, key_);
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
    etext_commit(o, 0);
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
    const register_layout* l = laid_out_register(o);
    if (!l) return -1;
    ButtonLook look;
    if (core_tables().frame_styles) {
      look.frame = core_tables().frame_styles[4];
      look.has_frame = true;
    }
    look.colour = drawing_state().background_colour;
    look.type = 1;
    look.handle = kHandleSelectable;
    const QeRect close = in_window(*l, l->button_rect);
    const QeRect r{close.x + origin_x_, close.y + origin_y_, close.w, close.h};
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
      result = obj_->event_mode == 0 ? IconButtonEventProc(obj_, origin_x_, origin_y_)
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

}  // namespace dispatch_detail
}  // namespace qe
