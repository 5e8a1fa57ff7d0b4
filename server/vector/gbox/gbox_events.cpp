#include "server/vector/gbox/gbox_events.h"

#include "server/core/event_queue.h"
#include "server/core/poll_input.h"
#include "server/core/pointer_input.h"
#include "server/core/window_queries.h"
#include "server/forms/frame_events.h"
#include "server/forms/object_event.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/state_flag_scope.h"
#include "server/objects/window_areas.h"
#include "server/render/hit_object.h"
#include "server/vector/gbox/element_drag.h"
#include "server/vector/gbox/element_press.h"
#include "server/vector/gbox/gbox_scrolling.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_state.h"

namespace qe {
namespace {

constexpr uint32_t kHandleSelectable = 0x1, kHandleReports = 0x8, kHandleNoClick = 0x20;
constexpr int kFlagDragging = 199;
constexpr int32_t kGboxNoPointerReport = 0x800000;

// Button 0 left, 1 middle, 2 right; -1 counts as none.
int32_t edit_mode_of(const gbox_rec* box, int button) {
  const int32_t m = box->stored[kGboxEditModes + button];
  return m == -1 ? 0 : m;
}

class GboxPress {
 public:
  GboxPress(obj_rec* o, int32_t x, int32_t y, int32_t ox, int32_t oy)
      : o_(o), box_(gbox_of_object(o)), x_(x), y_(y), ox_(ox), oy_(oy) {}
  int32_t run();

 private:
  void set_up();
  int32_t work_area_press();

  obj_rec* o_;
  gbox_rec* box_;
  int32_t x_, y_, ox_, oy_;  // the press and the window origin (screen)
  uint32_t buttons_ = 0;
  area_rec areas_{};
};

void GboxPress::set_up() {
  buttons_ = pointer_button_word();
  DispatchState& d = dispatch_state();
  if (d.current_event_object == o_) d.current_event_object = nullptr;  // the box reports for itself
  // A zero numerator would divide the view by nothing.
  for (int axis = 0; axis < 2; ++axis)
    if (box_->zoom_pairs[2 * axis] == 0) box_->zoom_pairs[2 * axis] = 1, box_->zoom_pairs[2 * axis + 1] = 1;
  (void)calc_obj_work_area(o_, &areas_, -1, -1);
}

int32_t GboxPress::work_area_press() {
  if (edit_mode_of(box_, 0) != 0 && (o_->handle & kHandleReports)) o_->handle |= kHandleSelectable;
  if (!(o_->handle & kHandleSelectable)) return -1;
  const int32_t mode = gbox_pressed_edit_mode(box_, buttons_);
  const int32_t flags = box_->stored[kGboxFlagsWord];
  DispatchState& d = dispatch_state();
  if (!(flags & kGboxAnimations)) {
    const bool waits = d.editing_mode != 0 || (!(o_->handle & kHandleNoClick) && mode == 0);
    if (waits) {
      int32_t x = x_, y = y_;
      const StateFlagScope dragging(kFlagDragging, mode == 0 ? StateFlagScope::Mode::set : StateFlagScope::Mode::keep);
      (void)wait_pointer_release(&x, &y, 0);
      if (point_in_obj(o_, x - ox_, y - oy_)) {
        d.clicked = 1;
        return o_->name;
      }
    }
  }
  if (!(flags & kGboxAnimations) || (flags & kGboxNoPointerReport)) post_pointer_event(o_, 1);
  if (mode == 0) return operate_elements(o_, x_, y_);
  return gbox_edit_press(o_, mode, x_, y_);
}

int32_t GboxPress::run() {
  if (!box_) return -1;
  set_up();
  const int32_t tree = tree_head(o_)->name, number = o_->name;
  int32_t px = x_, py = y_;
  if (gbox_scroll_frame(o_, &areas_, &px, &py) != kEventWindowInside) return -1;
  // Scrolling waited for messages: the box may have gone meanwhile.
  o_ = find_obj(tree, number);
  box_ = o_ ? gbox_of_object(o_) : nullptr;
  return box_ ? work_area_press() : -1;
}

}  // namespace

int32_t gbox_pressed_edit_mode(const gbox_rec* box, uint32_t buttons) {
  if (buttons & kButtonMiddle) return edit_mode_of(box, 1);
  if (buttons & kButtonRight) return edit_mode_of(box, 2);
  if (buttons & kButtonLeft) return edit_mode_of(box, 0);
  return 0;
}

int32_t gbox_event_proc(obj_rec* object, int32_t x, int32_t y, int32_t ox, int32_t oy) {
  (void)proto_obj_event("\x0c" "VectorGraphicEventProc()", object, 0);
  const int32_t result = GboxPress(object, x, y, ox, oy).run();
  (void)proto_obj_event("\x9d" "VectorGraphicEventProc() = %ld", object, result);
  return result;
}

}  // namespace qe
