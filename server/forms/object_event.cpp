#include "server/core/window_queries.h"
#include "server/forms/object_event.h"

#include <algorithm>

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
#include "server/forms/form_redraw.h"
#include "server/forms/gestures.h"
#include "server/forms/object_dispatch.h"
#include "server/forms/pressed_objects.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/edit_marking.h"
#include "server/forms/standin_pressing.h"
#include "server/render/mark_frames.h"
#include "server/render/registers/register_layout.h"
#include "server/win32/pointer_confine.h"
#include "server/forms/press_wait.h"
#include "server/forms/rubber_band.h"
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
#include "server/win32/draw_targets.h"
#include "server/text/edit/clipboard.h"

namespace qe {
namespace {

// The text part of a combo box: the text rectangle its value box lays out
// inside the box's frame (value box kinds above 9 are kind 8). Without the
// text-style table, the box less a square drop-down button on the right.
QeRect combo_text_rect(const obj_rec* o) {
  const frame_style* f = get_frame_style(o, o->design);
  const int32_t inset = f ? std::clamp(f->width & 0xffff, 0, 0x7fff) : 0;
  const int32_t w = std::max(o->width - 2 * inset, 0), h = std::max(o->height - 2 * inset, 0);
  const int32_t kind = o->design > 9 ? 8 : o->design;
  int32_t box[16] = {};
  if (get_text_box(o, o->x + inset, o->y + inset, w, h, 0, 0, kind, box) < 0)
    return QeRect{o->x, o->y, std::max(o->width - o->height, 0), o->height};
  return QeRect{box[8], box[9], std::max(box[10], 0), std::max(box[11], 0)};
}

}  // namespace

namespace dispatch_detail {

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
        const register_layout* l = o->typ == QE_REGISTER ? laid_out_register(o) : nullptr;
        if ((l && o->height - l->page_rect.h <= 8) || !in_window_coordinates([&] { return pointer_in_obj(o); })) {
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
  side_ = post_side_button_events(&obj_);
  if (!obj_) return false;  // the window went while a button was held
  tree_ = tree_head(obj_);
  effective_type_ = obj_->typ;
  if (obj_->typ == QE_COMBO_BOX) {
    if (point_in_box(combo_text_rect(obj_), wx_, wy_)) effective_type_ = QE_ETEXT;
  }
  if (effective_type_ == QE_ETEXT && !end) {
    GestureState& g = gesture_state();
    if (mode == kPointerTouch && left_down() && !is_keyboard_task(current_task()) && pointer_trail().count >= 1) {
      const uint32_t first = uint32_t(pointer_trail().samples[0].tick);
      int32_t c = 0;
      PressWatch watch(obj_);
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
        if (!watch.lasts(&obj_)) break;
      }
      if (!obj_) return false;
      tree_ = tree_head(obj_);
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
      if (r->typ == QE_REGISTER) layout_register(r);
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
  if (tree_->event_mode == 1 && !(obj_->stat & kStatMarked)) (void)mark_single_object(find_window_of_obj(tree_), nullptr);
  d.current_event_object = nullptr;
  const uint32_t handle = obj_->handle;
  if ((handle & kHandleConfine) && !test_state_flag(kFlagNoConfine)) {
    const QeRect r = screen_rect(obj_);
    set_pointer_flags(&r, r.w > 0 && r.h > 0 ? 1 : 0);
  }
  if (owed_release_) {
    PressWatch watch(obj_);
    while (pointer_button_word() && watch.lasts(&obj_)) {
      if (main_loop_hooks().poll_input) main_loop_hooks().poll_input();
      wait_for_event(-1);
      (void)pump_pointer_events(nullptr, nullptr, pointer_mode());
    }
    (void)watch.lasts(&obj_);
    clear_state_flag(kFlagPressReported);
    post_pointer_event(obj_, 0);  // nobody to hear it once the window went
  }
  if ((handle & kHandleConfine) && (handle & kHandleSelectable) && !test_state_flag(kFlagNoConfine))
    set_pointer_flags(nullptr, 0);
  return -1;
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
    (void)mark_single_object(find_window_of_obj(tree_), obj_);
    clear_state_flag(kFlagLineGroup);
  }
  d.current_event_object = nullptr;
  if (d.editing_mode > 0) {
    grid_size = 1;
    grid_origin_x = grid_origin_y = 0;
  }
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
  d.marked_now = false;
  drop_destination() = DropDestination{};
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
    if (r->typ == QE_REGISTER) layout_register(r);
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
    clip_cursor(int32_t(0x80000032), tree_no_, obj_->name);
  int32_t result;
  if (to_edit) result = d.editing_mode > 0 ? handle_edit_press(tree_, obj_, hit_, side_) : -1;
  else result = normal_dispatch();
  if (obj_ && obj_->typ == QE_END_OF_TREE) obj_ = nullptr;
  return complete(result);
}

}  // namespace dispatch_detail

using namespace dispatch_detail;

DispatchState& dispatch_state() {
  static DispatchState s;
  return s;
}

obj_rec*& handled_object() { return dispatch_state().current_event_object; }

DropDestination& drop_destination() {
  static DropDestination d;
  return d;
}

DropDestination take_drop_destination() {
  const DropDestination d = drop_destination();
  drop_destination() = DropDestination{};
  return d;
}

int32_t ObjectEventProc(obj_rec* tree, int32_t x, int32_t y, int32_t key) {
  if (!valid(tree) || tree->typ != QE_FIRSTOBJECT) return -1;
  const int32_t mode = pointer_mode();
  if ((mode == kPointerMouse || mode == kPointerTouch) && (tree->handle & kHandleNoPointerInput) &&
      tree->event_mode == 0)
    return -1;
  clear_finished_gesture();
  Dispatch dispatch(tree, x, y, key);
  const int32_t result = dispatch.run();
  proto_obj_event("\x9d" "ObjectEventProc() = %ld", tree, result);
  return result;
}

}  // namespace qe
