#include "server/vector/gbox/element_press.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/server_proto.h"
#include "server/core/window_stack.h"
#include "library/core/signals.h"
#include "server/forms/gestures.h"
#include "server/forms/object_event.h"
#include "server/forms/press_wait.h"
#include "server/forms/standin_focus.h"
#include "server/objects/object.h"
#include "server/objects/refresh_rects.h"
#include "server/objects/state_flag_scope.h"
#include "server/vector/gbox/animation_list.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/hit_test.h"
#include "server/vector/gbox/knob_paths.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_reports.h"
#include "server/objects/set_handlers.h"
#include "server/objects/window_areas.h"
#include "server/web/web_display.h"
#include "server/win32/pointer_confine.h"
#include "library/vectors/vector.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe {
namespace {

constexpr uint32_t kHandleRadio = 0x800, kHandleToggles = 0x1000, kHandleAnimationEvents = 0x2000;
constexpr int32_t kKeyLeftUnpressed = 0x8000FA;
constexpr int32_t kConfineWhileHeld = 0x1;
constexpr int32_t kEventAnimationChanged = -89;
constexpr int kFlagDragging = 199, kFlagSliderReport = 304;
constexpr int32_t kPassMs = 50;
constexpr uint32_t kTapMs = 500;
constexpr int32_t kGboxElementRedraw = 0x8000000;

enum Kind { kNone = 0, kPath = 1, kPush = 2, kSliderX = 3, kSliderY = 4, kOnElement = 5 };

Kind kind_of(const gbox_name_entry& e) {
  if (e.path_count > 0) return kPath;
  if (e.flags & kEntryModeSliderX) return kSliderX;
  if (e.flags & kEntryModeSliderY) return kSliderY;
  if (e.s.point_index >= 1) return kOnElement;
  if (e.flags & kEntryValueRange) return kPush;
  return kNone;
}

int32_t range_length(const gbox_name_entry& e, Kind k) {
  if (k == kPath) return int32_t(path_length(e));
  if ((k == kSliderX || k == kSliderY)) return std::abs(e.s.pos2[1] - e.s.pos2[0]);
  return 1000;
}

bool is_two_state(const gbox_name_entry& e) { return (e.flags & kEntryValueRange) && e.s.value_count == 2; }

bool path_closed(const gbox_name_entry& e) {
  if (!e.path || e.path_count < 2) return false;
  const int32_t* last = e.path + kPathWords * (e.path_count - 1);
  return last[0] == e.path[0] && last[1] == e.path[1];
}

// Jumps between the ends of an open path whose ends lie close together keep
// the knob at the end it came from.
int32_t quarter_rule(const gbox_name_entry& e, int32_t before, int32_t now, int32_t length) {
  if (!e.path || e.path_count < 2 || path_closed(e) || length <= 0) return now;
  const int32_t* last = e.path + kPathWords * (e.path_count - 1);
  if (std::hypot(double(last[0]) - e.path[0], double(last[1]) - e.path[1]) >= length / 4.0) return now;
  const int32_t quarter = length / 4;
  if (before > length - quarter && now < quarter) return length;
  if (before < quarter && now > length - quarter) return 0;
  return now;
}

// One press: the entry under it moves with the pointer while a button is held.
class ElementPress {
 public:
  ElementPress(obj_rec* o, int32_t x, int32_t y) : o_(o), box_(gbox_of_object(o)), x_(x), y_(y) {}
  int32_t run();

 private:
  int32_t drag();
  gbox_name_entry* entry() { return box_ && index_ >= 0 && index_ < box_->entry_count ? &box_->entries[index_] : nullptr; }
  int32_t knob_distance(const gbox_name_entry& e, Kind k, int32_t px, int32_t py);
  bool pressed(const gbox_name_entry& e, Kind k, int32_t px, int32_t py);
  void confine(const gbox_name_entry& e, Kind k);
  bool move_to(gbox_name_entry& e, int32_t distance, int32_t length);
  void redraw();
  void report(gbox_name_entry& e, Kind k);
  void finish(gbox_name_entry& e, Kind k, bool on_element, bool moved, uint32_t held_ms);
  bool toggle(gbox_name_entry& e);

  obj_rec* o_;
  gbox_rec* box_;
  int32_t x_, y_;
  int32_t index_ = -1;
  int32_t reported_ = 0;
  bool changed_ = false;
  bool redrawn_ = false;
  gbox_entry_state before_{};
  bool confined_ = false;
  int32_t distance_ = 0;  // along the range length of this press
};

int32_t ElementPress::knob_distance(const gbox_name_entry& e, Kind k, int32_t px, int32_t py) {
  const int32_t length = range_length(e, k);
  if (k == kPath) {
    int32_t cx = 0, cy = 0;
    if (!gbox_cursor_cell(o_, px, py, &cx, &cy)) return distance_;
    const PathHit hit = nearest_on_path(e, cx, cy);
    if (hit.distance > 2.0 * knob_reach(o_, e)) return distance_;
    return quarter_rule(e, distance_, int32_t(hit.along), length);
  }
  if (k == kSliderX || k == kSliderY) {
    int32_t cx = 0, cy = 0;
    if (!gbox_cursor_cell(o_, px, py, &cx, &cy)) return e.s.knob_distance;
    const int32_t at = k == kSliderX ? cx : cy;
    const int32_t lo = std::min(e.s.pos2[0], e.s.pos2[1]), hi = std::max(e.s.pos2[0], e.s.pos2[1]);
    return std::abs(std::clamp(at, lo, hi) - e.s.pos2[0]);
  }
  if (k == kPush || k == kOnElement) return find_g_element(o_, nullptr, px, py, index_) == index_ ? length : 0;
  return e.s.knob_distance;
}

bool ElementPress::move_to(gbox_name_entry& e, int32_t distance, int32_t length) {
  if (length == 0) length = 1000;
  e.s.knob_distance = distance;
  const int64_t offset = int64_t(e.s.pos_max - e.s.pos_min) * distance / length;
  const int32_t pos = e.s.pos_min + int32_t(offset);
  if (pos == e.s.pos) return false;
  changed_ = true;
  e.s.pos = pos;
  (void)gbox_scroll_pos(&e.s, 1, e.path_count);
  if (server_protocol_on()) {
    char line[300];
    std::snprintf(line, sizeof line, "Animate(\"%.200s\",%ld (%ld <-> %ld)", e.name ? e.name : "", long(pos),
                  long(e.s.pos_min), long(e.s.pos_max));
    write_protocol_line(line);
  }
  redraw();
  if (server_protocol_on()) write_protocol_line("Animate() done");
  return true;
}

// A path knob counts while the pointer is near its path, an element of kind 5
// while the pointer lies on one of the box's figures.
bool ElementPress::pressed(const gbox_name_entry& e, Kind k, int32_t px, int32_t py) {
  if (k != kPath && k != kOnElement) return true;
  int32_t cx = 0, cy = 0;
  if (!gbox_cursor_cell(o_, px, py, &cx, &cy)) return false;
  if (k == kPath) return nearest_on_path(e, cx, cy).distance <= 2.0 * knob_reach(o_, e);
  int32_t count = 0;
  const vector_element* elements = gbox_element_array(box_, &count);
  // The pointer's own hit tolerance, so that a thin outline can be hit at all.
  const int32_t tolerance = std::clamp(gbox_scale_coord(box_, point_tolerance(), 2), 1, 0x7fff) << 1;
  return elements && count > 0 && qe_vector_find(elements, 0, count, cx, cy, tolerance) >= 0;
}

// The pointer stays in the work area, or near the path of a knob.
void ElementPress::confine(const gbox_name_entry& e, Kind k) {
  area_rec a;
  if (calc_obj_work_area(o_, &a, -1, -1) < 0) return;
  QeRect r = a.rect[kAreaClient];
  if (k == kPath) {
    QeRect box{};
    if (path_screen_bounds(o_, e, &box)) r = {box.x - 1, box.y - 1, box.w + 2, box.h + 2};
  }
  set_pointer_flags(&r, kConfineWhileHeld);
  confined_ = true;
}

void ElementPress::redraw() {
  redrawn_ = true;
  const int32_t name = index_;
  box_->stored[kGboxFlagsWord] |= kGboxElementRedraw;
  // Only the element is drawn again, into the cache; the places it left and took go to the screen.
  (void)draw_g_obj(o_, kDrawAnimate | kDrawPartial, 0, kAllElements, nullptr, 0, &name, 1);
  box_->stored[kGboxFlagsWord] &= ~kGboxElementRedraw;
  if (box_->refresh_count > 0) {
    draw_refresh_rects(o_, box_->refresh_rects, box_->refresh_count);
    return;
  }
  // Without a known place the box is shown whole: the browsers get it again, as
  // its animated layer when it has one.
  (void)draw_g_obj(o_, 0, 0, kAllElements, nullptr, 0, nullptr, 0);
  (void)httpd_msg(reinterpret_cast<intptr_t>(o_), (box_->stored[kGboxFlagsWord] & kGboxAnimations) ? 15 : 12, 0);
}

void ElementPress::report(gbox_name_entry& e, Kind k) {
  if (e.s.value == reported_) return;
  const bool slider = k == kPath || k == kSliderX || k == kSliderY;
  const StateFlagScope flag(kFlagSliderReport, slider ? StateFlagScope::Mode::set : StateFlagScope::Mode::keep);
  reported_ = post_element_event(o_, e);
}

// Judged on the value before the press: FIRST and LAST swap, any other value stays.
bool ElementPress::toggle(gbox_name_entry& e) {
  const gbox_entry_state& judged = before_;
  if (judged.value == judged.first) {
    e.s.value = e.s.last, e.s.pos = e.s.pos_max;
  } else if (judged.value == judged.last) {
    e.s.value = e.s.first, e.s.pos = e.s.pos_min;
  } else {
    e.s = before_;
    return false;
  }
  return true;
}

void ElementPress::finish(gbox_name_entry& e, Kind k, bool on_element, bool moved, uint32_t held_ms) {
  if (!is_two_state(e)) {
    (void)gbox_scroll_pos(&e.s, 0, e.path_count);
    return;
  }
  const bool pressed_through = e.s.knob_distance > 100;
  if (k == kPush || k == kOnElement) {
    if (!(o_->handle & kHandleToggles)) {
      if (pressed_through) e.s.value = e.s.first, e.s.pos = e.s.pos_min;
      changed_ = true;
    } else if (pressed_through && on_element) {
      changed_ = toggle(e);
    } else {
      e.s = before_;  // springs back
      changed_ = true;
    }
    return;
  }
  // Sliders and paths: a short tap (or a long press by touch) switches them.
  // Every press leaves a trail, so a still mouse hold would read as a long press too.
  const bool long_touch = pointer_mode() == kPointerTouch && is_touch_right();
  if (!(o_->handle & kHandleToggles) && !moved && (long_touch || held_ms < kTapMs)) {
    changed_ = toggle(e) || changed_;
    return;
  }
  (void)gbox_scroll_pos(&e.s, 0, e.path_count);
}

int32_t ElementPress::run() {
  const int32_t result = drag();
  if (confined_) set_pointer_flags(nullptr, 0);
  return result;
}

int32_t ElementPress::drag() {
  if (!box_) return -1;
  index_ = find_g_element(o_, x_, y_);
  gbox_name_entry* e = entry();
  if (!e) return -1;
  const uint32_t start = qe_get_ticks();
  const int32_t elements = box_->element_count, names = box_->entry_count;
  reported_ = e->s.value;
  before_ = e->s;
  const Kind k = kind_of(*e);
  const int32_t length = range_length(*e, k);
  const int64_t span = int64_t(e->s.pos_max) - e->s.pos_min;
  distance_ = span ? int32_t((int64_t(e->s.pos) - e->s.pos_min) * length / span) : 0;
  int32_t px = x_, py = y_;
  int32_t done_x = px, done_y = py;  // the place the last pass worked
  bool held = true, moved = false, on_element = true;
  {
    const StateFlagScope dragging(kFlagDragging, StateFlagScope::Mode::set);
    remove_window_animations(o_, e);
    bool abandoned = false;
    while (held) {
      e = entry();
      // The client changed the picture under the drag: nothing more moves until the release.
      if (!e || box_->element_count != elements || box_->entry_count != names) abandoned = true;
      if (!abandoned) {
        on_element = find_g_element(o_, nullptr, px, py, index_) == index_;
        const bool down = pressed(*e, k, px, py);
        // A push element let go before it ever showed pressed leaves its own key.
        if (k == kOnElement && !down && e->s.value_count == 2 && !(o_->handle & kHandleToggles) && !redrawn_) {
          dispatch_state().current_key = kKeyLeftUnpressed;
          break;
        }
        // The drawing keeps its own scale in the entry's knob distance: the press keeps the path's.
        distance_ = down ? knob_distance(*e, k, px, py) : (k == kPath ? distance_ : 0);
        if (move_to(*e, distance_, length)) report(*e, k);
        if (!confined_) confine(*e, k);
        if (find_g_element(o_, px, py) < 0) show_pointer_place(o_, px, py);
        done_x = px, done_y = py;
      }
      int32_t nx = px, ny = py;
      obj_rec* o = o_;
      held = wait_while_pressed(kPassMs, &nx, &ny, &o, nullptr) != 0;
      if (!o) return -1;
      o_ = o, box_ = gbox_of_object(o);
      if (!box_) return -1;
      if (nx != px || ny != py) moved = true;
      px = nx, py = ny;
    }
    if (abandoned) return -1;
    // A release read in the same wait as the last move: a slider or a knob
    // still goes where the button came up, not where the pass before saw it.
    e = entry();
    const bool placed = k == kPath || k == kSliderX || k == kSliderY;
    if (placed && (px != done_x || py != done_y) && e && box_->element_count == elements && box_->entry_count == names &&
        pressed(*e, k, px, py)) {
      distance_ = knob_distance(*e, k, px, py);
      if (move_to(*e, distance_, length)) report(*e, k);
    }
  }
  e = entry();
  if (!e || box_->element_count != elements || box_->entry_count != names) return -1;
  finish(*e, k, on_element, moved, qe_get_ticks() - start);
  if (changed_) {
    if ((o_->handle & kHandleRadio) && has_button_element(o_)) select_radio(o_);
    redraw();
    report(*e, k);
  }
  return -1;
}

}  // namespace

bool has_button_element(const obj_rec* object) {
  const gbox_rec* box = gbox_of_object(object);
  if (!box) return false;
  for (int32_t i = 0; i < box->entry_count; ++i)
    if (is_two_state(box->entries[i])) return true;
  return false;
}

int32_t post_element_event(obj_rec* object, const gbox_name_entry& entry) {
  const DispatchState& d = dispatch_state();
  const int32_t value = entry.s.value;
  window_rec* w = find_window_of_obj(object);
  const int32_t task = w ? w->task : -1, tree = w && w->tree ? w->tree->name : -1;
  // The animation number rides in the low half of word 4, where the client
  // reads it back as the event's destination name; the task word would take
  // it for a task index and turn it into a process id.
  if (object->handle & kHandleAnimationEvents)
    (void)post_task_event(task, tree, kEventAnimationChanged, d.current_key, -1, -1, entry.s.anim_number, object->name,
                          entry.s.pos, value, d.clicked);
  else
    (void)post_task_event(task, tree, object->name, d.current_key, -1, -1, -1, entry.s.anim_number, entry.s.pos, value, d.clicked);
  return value;
}

int32_t operate_elements(obj_rec* object, int32_t x, int32_t y) { return ElementPress(object, x, y).run(); }

}  // namespace qe
