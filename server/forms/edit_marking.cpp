// Editing modes: the marking that every press in an edited window runs
// before the press is handled. Marks are bit 0x10 of `stat`.
#include <algorithm>

#include "server/core/event_queue.h"
#include "server/core/standin_pointing.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/object_event.h"
#include "server/forms/rubber_band.h"
#include "server/forms/standin_moving.h"
#include "server/forms/edit_marking.h"
#include "server/forms/standin_pressing.h"
#include "server/forms/window_records.h"
#include "server/objects/object.h"

namespace qe {
namespace {

constexpr uint8_t kStatMarked = 0x10;
constexpr int32_t kHitBody = 1;
constexpr int32_t kSideDrag = 99;
constexpr int32_t kModifierPlain = 1, kModifierCtrl = 3;
constexpr int32_t kFocusFrameMargin = 3;

bool marked(const obj_rec* o) { return o->stat & kStatMarked; }

// Clears the marks of every object of the window but `keep`; true when one was cleared.
bool clear_other_marks(obj_rec* tree, const obj_rec* keep) {
  bool any = false;
  for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o == keep || !marked(o)) continue;
    o->stat &= uint8_t(~kStatMarked);
    any = true;
  }
  if (any) redraw_window_objects(tree, 0);
  return any;
}

// An unmarked object is drawn again from its window; a marked one gets its
// focus frame.
void redraw_mark(obj_rec* tree, obj_rec* o) {
  if (marked(o)) {
    draw_focus_frame(o);
    return;
  }
  window_rec* w = find_window_of_obj(tree);
  if (!w) return;
  const DrawingState& s = drawing_state();
  const int32_t m = kFocusFrameMargin;
  (void)regenerate_window(int32_t(w - window_stack().data()), s.origin_x + o->x - m, s.origin_y + o->y - m,
                          o->width + 2 * m, o->height + 2 * m);
}

}  // namespace

void mark_edit_press(obj_rec* tree, obj_rec* object, int32_t hit, int32_t side_result) {
  if (!tree || !object) return;
  grid_size = tree->ext_data[0];
  grid_origin_x = drawing_state().origin_x;
  grid_origin_y = drawing_state().origin_y;
  const int32_t modifier = get_select_modifier();
  const uint32_t buttons = pointer_button_word();
  const bool right = buttons & kButtonRight;
  const bool on_object = object != tree && object->typ != QE_END_OF_TREE;
  if (modifier == kModifierPlain && !right) {
    if (hit == kHitBody && on_object && !marked(object)) {
      (void)clear_other_marks(tree, object);
      return;
    }
  } else if (modifier == kModifierPlain && side_result == kSideDrag) {
    (void)clear_other_marks(tree, object);
    return;
  } else if (right && side_result == kSideDrag) {
    return;
  }
  if (hit != kHitBody || !on_object || !(buttons & (kButtonLeft | kButtonRight))) return;
  if (modifier == kModifierCtrl && marked(object)) object->stat &= uint8_t(~kStatMarked);
  else object->stat |= kStatMarked;
  redraw_mark(tree, object);
}

}  // namespace qe
