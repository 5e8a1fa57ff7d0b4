// Editing modes: the marking that every press in an edited window runs
// before the press is handled. Marks are bit 0x10 of `stat`; the lines of a
// splitter group carry one mark together.
#include <algorithm>
#include <vector>

#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/edit_detail.h"
#include "server/forms/edit_marking.h"
#include "server/forms/object_event.h"
#include "server/forms/rubber_band.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_moving.h"
#include "server/forms/standin_pressing.h"
#include "server/forms/window_records.h"
#include "server/objects/object.h"
#include "server/text/lists/list_model.h"
#include "server/web/web_display.h"

namespace qe {
namespace edit_detail {
namespace {

constexpr int32_t kFocusFrameMargin = 3;
constexpr size_t kRedrawWholeFrom = 10;
constexpr int kFlagBufferedMark = 252;

bool same_group(const obj_rec* a, const obj_rec* b) {
  return a == b || (grouped_line(a) && grouped_line(b) && a->group == b->group);
}

// An unmarked object is drawn again from its window (through its buffer
// when the window has one); a marked one gets its focus frame.
void draw_mark_change(obj_rec* tree, obj_rec* o) {
  if (marked(o)) {
    draw_focus_frame(o);
    return;
  }
  window_rec* w = find_window_of_obj(tree);
  if (!w) return;
  const DrawingState& s = drawing_state();
  const int32_t m = kFocusFrameMargin;
  const QeRect r{s.origin_x + o->x - m, s.origin_y + o->y - m, o->width + 2 * m, o->height + 2 * m};
  if (get_window_buffer_mode(tree) == 7) {
    const int was = test_state_flag(kFlagBufferedMark);
    set_state_flag(kFlagBufferedMark);
    update_transparent_window(&r, w, 1);
    if (!was) clear_state_flag(kFlagBufferedMark);
    return;
  }
  (void)regenerate_window(int32_t(w - window_stack().data()), r.x, r.y, r.w, r.h);
}

void redraw_one(obj_rec* tree, obj_rec* o) {
  draw_mark_change(tree, o);
  (void)httpd_msg(reinterpret_cast<intptr_t>(o), 12, 0);
}

}  // namespace

bool grouped_line(const obj_rec* o) { return o && check_line_style(o) && o->group != 0; }

void set_mark(obj_rec* tree, obj_rec* o, bool on) {
  for (obj_rec* r = grouped_line(o) ? tree + 1 : o; r->typ != QE_END_OF_TREE; ++r) {
    if (same_group(r, o)) {
      if (on) r->stat |= kStatMarked;
      else r->stat &= uint8_t(~kStatMarked);
    }
    if (r == o && !grouped_line(o)) break;
  }
}

void redraw_mark(obj_rec* tree, obj_rec* o) {
  if (!grouped_line(o)) {
    redraw_one(tree, o);
    return;
  }
  for (obj_rec* r = tree + 1; r->typ != QE_END_OF_TREE; ++r)
    if (same_group(r, o)) redraw_one(tree, r);
}

bool clear_marks(obj_rec* tree, const obj_rec* keep) {
  std::vector<obj_rec*> cleared;
  for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (!marked(o) || (keep && same_group(o, keep))) continue;
    o->stat &= uint8_t(~kStatMarked);
    cleared.push_back(o);
  }
  // Many frames gone: the whole window once, as marking does.
  window_rec* w = find_window_of_obj(tree);
  if (w && cleared.size() >= kRedrawWholeFrom)
    (void)regenerate_window(int32_t(w - window_stack().data()), tree->x, tree->y, tree->width, tree->height);
  else
    for (obj_rec* o : cleared) redraw_one(tree, o);
  return !cleared.empty();
}

}  // namespace edit_detail

using namespace edit_detail;

void mark_edit_press(obj_rec* tree, obj_rec* object, int32_t hit, int32_t side_result) {
  if (!tree || !object) return;
  dispatch_state().marked_now = false;
  grid_size = tree->ext_data[0];
  grid_origin_x = drawing_state().origin_x;
  grid_origin_y = drawing_state().origin_y;
  const int32_t modifier = get_select_modifier();
  const uint32_t buttons = pointer_button_word();
  const bool right = buttons & kButtonRight;
  const bool on_object = object != tree && object->typ != QE_END_OF_TREE;
  // A line of a group counts as marked while any line of its group is.
  const bool was_marked = grouped_line(object) ? count_marked_lines(object) > 0 : on_object && marked(object);
  if (modifier == kModifierPlain && !right) {
    if (hit == kHitBody && on_object && !was_marked) {
      (void)clear_marks(tree, object);
      return;
    }
  } else if (modifier == kModifierPlain && side_result == kSideDrag) {
    (void)clear_marks(tree, object);
    return;
  } else if (right && side_result == kSideDrag) {
    return;
  }
  if (hit != kHitBody || !on_object || !(buttons & (kButtonLeft | kButtonRight))) return;
  const bool on = !(modifier == kModifierCtrl && was_marked);
  set_mark(tree, object, on);
  dispatch_state().marked_now = on;
  redraw_mark(tree, object);
}

}  // namespace qe
