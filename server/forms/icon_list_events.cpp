// A press or key on an icon list: keys and scroll arrows first, then the
// range of a Shift selection, a click, double click or drag of an item, or
// the rubber band over the empty area.
#include "server/forms/icon_events.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "library/core/signals.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/memory.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/poll_input.h"
#include "server/core/server.h"
#include "server/core/special_keys.h"
#include "server/core/standin_stack_paths.h"
#include "server/core/window_queries.h"
#include "server/core/window_stack.h"
#include "server/forms/activation.h"
#include "server/forms/drag_image.h"
#include "server/forms/draw_env.h"
#include "server/forms/focus.h"
#include "server/forms/frame_events.h"
#include "server/forms/icon_list_drop.h"
#include "server/forms/icon_select.h"
#include "server/forms/move_box.h"
#include "server/forms/object_event.h"
#include "server/forms/standin_focus.h"
#include "server/forms/standin_pressing.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/forms/view_scroll.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/trees.h"
#include "server/objects/window_areas.h"
#include "server/render/hit_object.h"
#include "server/render/icons/icon_layout.h"
#include "server/text/lists/list_model.h"
#include "server/win32/cursors.h"

namespace qe {
namespace {

constexpr uint32_t kSelectable = 0x1, kSignal = 0x8;
constexpr int kFlagDragging = 57, kFlagAbort = 162, kFlagAbortWindow = 163;
constexpr int32_t kWindowInside = -17, kFocusChanged = -46;
constexpr int32_t kWheelUp = 0x800017, kWheelDown = 0x800018, kShiftAlone = 0x40000;
constexpr int32_t kShift = 0x40000, kCtrl = 0x20000;
constexpr int32_t kModifierPlain = 1, kModifierShift = 2, kModifierCtrl = 3;
constexpr int32_t kStateNormal = 0, kStateSelected = 1, kStatePressed = 2;
constexpr int32_t kSlack = 3, kPumpMs = 20, kDefaultDoubleClickMs = 400;
constexpr uint32_t kRubberBand = 0x80000304u;
constexpr int32_t kCursorList = 6, kCursorDrag = 20;
constexpr int32_t kAsInput = 257;

bool aborted() { return test_state_flag(kFlagAbort) || test_state_flag(kFlagAbortWindow); }

uint32_t double_click_ms() {
  const int32_t dt = server_state().double_click_ms;
  return uint32_t(dt > 0 ? dt : kDefaultDoubleClickMs);
}

class ListPress {
 public:
  ListPress(obj_rec* o, int32_t x, int32_t y) : o_(o), x_(x), y_(y) {}
  int32_t run();

 private:
  bool multiple() const { return o_->handle & kIconMultiple; }
  bool double_clicks() const { return !((o_->handle & kIconNoDoubleClick) && o_->event_mode == 0); }
  int32_t count() const { return std::max(0, rec()->line_count); }
  int32_t current() const { return rec()->word[kIconCurrent]; }
  void set_current(int32_t i);
  void mark(int32_t i, bool on, int32_t state);
  void clear_all();
  int32_t item_at(int32_t x, int32_t y);
  bool in_item(int32_t i, int32_t x, int32_t y);
  int32_t range();
  int32_t press_item(int32_t i, bool by_return);
  int32_t empty_area();
  int32_t drag(int32_t i);
  int32_t code_of_view();
  void finish();
  ltext_rec* rec() const;
  bool pump(int32_t* x, int32_t* y) { return pump_pointer_events(x, y, pointer_mode()) != 0; }

  obj_rec* o_;
  int32_t x_, y_;
  bool wheel_ = false;
  bool reported_ = false;
  bool gone_ = false;  // the list's window went while the button was held
};

// Looked up at each use: a wait may serve requests that grow the record
// table. A record gone meanwhile reads as an empty list.
ltext_rec* ListPress::rec() const {
  static ltext_rec none{};
  ltext_rec* l = ltext_of_object(o_);
  return l ? l : &none;
}

// Only the view follows the new current item: its selection bit is the
// click's to set (a right click leaves it as it was).
void ListPress::set_current(int32_t i) {
  if (set_icon_list_current(o_, i) < 0 || !multiple()) return;
  area_rec a;
  std::memset(&a, -1, sizeof a);
  if (calc_obj_work_area(o_, &a, -1, -1) != 0) return;
  int32_t h = o_->h_pos, v = o_->v_pos;
  if (icon_list_scroll_to(o_, current(), &a, &h, &v) != -1) (void)ScrollWindow(0, nullptr, o_, v, h);
}

void ListPress::mark(int32_t i, bool on, int32_t state) {
  (void)icon_item_mark(*rec(), i, on);
  redraw_icon_item(o_, i, state);
}

void ListPress::clear_all() {
  for (int32_t i = 0; i < count(); ++i)
    if (icon_item_mark(*rec(), i, false)) redraw_icon_item(o_, i, kStateNormal);
}

bool ListPress::in_item(int32_t i, int32_t x, int32_t y) {
  int32_t ox = 0, oy = 0;
  if (!icon_list_origin(o_, &ox, &oy)) return false;
  for (int kind : {0, 1}) {
    const QeRect r = icon_item_rect(*rec(), i, kind);
    if (r.w < 0 || r.h < 0) {
      // A negative size counts as a finger's width while an event mode is set.
      const int32_t w = o_->event_mode && r.w < 0 ? 5 : r.w, h = o_->event_mode && r.h < 0 ? 5 : r.h;
      if (point_in_rect(r.x, r.y, w, h, x - ox, y - oy)) return true;
    } else if (r.w > 0 && r.h > 0 && point_in_box(r, x - ox, y - oy)) {
      return true;
    }
  }
  return false;
}

int32_t ListPress::item_at(int32_t x, int32_t y) {
  for (int32_t i = 0, n = icon_item_count(*rec()); i < n; ++i)
    if (in_item(i, x, y)) return i;
  return -1;
}

// Every item from the anchor to the current one is selected, all others not.
int32_t ListPress::range() {
  int32_t& anchor = rec()->word[kIconRangeAnchor];
  anchor = std::min(anchor, count() - 1);
  const int32_t lo = std::min(anchor, current()), hi = std::max(anchor, current());
  for (int32_t i = 0; i < count(); ++i) {
    const bool on = i >= lo && i <= hi;
    if (icon_item_mark(*rec(), i, on)) redraw_icon_item(o_, i, on ? kStateSelected : kStateNormal);
  }
  return o_->name;
}

int32_t ListPress::code_of_view() {
  // The list's own frame: its arrows and sliders, not the window's.
  area_rec a;
  std::memset(&a, -1, sizeof a);
  (void)calc_obj_work_area(o_, &a, -1, -1);
  int32_t x = x_, y = y_;
  int32_t code = scroll_view_event(&x, &y, o_, &a);
  // A press the view's own code leaves unanswered is still a press in it.
  if (code == -1 && peek_input_code() == -1 && point_in_obj(o_, x_ - drawing_state().origin_x,
                                                            y_ - drawing_state().origin_y))
    code = kWindowInside;
  x_ = x, y_ = y;
  return code;
}

int32_t ListPress::press_item(int32_t i, bool by_return) {
  const int32_t before = current();
  const bool was = icon_item_marked(*rec(), i);
  const bool right = pointer_state().button_code == kButtonCodeRight;
  set_current(i);
  const bool dbl = !by_return && double_clicks() && wait_pointer_release(&x_, &y_, 0) != 0;
  const int32_t modifier = get_select_modifier();
  if (!right) (void)icon_item_mark(*rec(), i, modifier == kModifierCtrl ? !was : true);
  if (!multiple() && before != i && before >= 0 && before < count()) mark(before, false, kStateNormal);
  redraw_icon_item(o_, i, kStatePressed);
  bool left = false;
  if (!dbl && !by_return) {
    const uint32_t start = qe_get_ticks(), limit = 2 * double_click_ms();
    int32_t x = x_, y = y_;
    while (!aborted() && pump(&x, &y) && qe_get_ticks() - start < limit) {
      if (!in_item(i, x, y)) {
        left = true;
        break;
      }
      wait_for_event(kPumpMs);
    }
    if (left && (pointer_button_word() & kButtonLeft)) return drag(i);
  }
  const bool shown_on = by_return ? !was : (left || o_->event_mode == 1 || !was);
  redraw_icon_item(o_, i, shown_on ? kStateSelected : kStateNormal);
  EventPosition& p = event_position();
  if (dbl) {
    p.line = i;
    p.doubleclick = int32_t(uint32_t(i) | 0x80000000u);
  } else if (!right) {
    bool on = true;
    if (multiple()) {
      if (modifier == kModifierCtrl) on = !was;
      else if (modifier == kModifierPlain) (void)update_icon_list_selection(o_, i);
    } else {
      on = (o_->handle & kIconSingle) != 0;
    }
    (void)icon_item_mark(*rec(), i, on);
  }
  redraw_icon_item(o_, i, icon_item_marked(*rec(), i) ? kStateSelected : kStateNormal);
  p.line = i;
  rec()->word[kIconCurrent] = i;
  reported_ = true;
  return o_->name;
}

int32_t ListPress::empty_area() {
  int32_t x = x_, y = y_;
  bool down = pump(&x, &y);
  PressWatch watch(nullptr);
  while (down && !aborted() && std::abs(x - x_) <= kSlack && std::abs(y - y_) <= kSlack) {
    wait_for_event(kPumpMs);
    down = pump(&x, &y) && watch.lasts(nullptr);
  }
  const int32_t modifier = get_select_modifier();
  if (modifier == kModifierPlain) clear_all();
  bool dbl = false;
  if (down && (pointer_button_word() & kButtonLeft)) {
    QeRect view{};
    int32_t ox = 0, oy = 0;
    (void)icon_list_origin(o_, &ox, &oy, &view);
    const size_t bytes = size_t(rec()->line_count / 8 + 1);
    rec()->drag_marks = static_cast<uint8_t*>(mem_alloc(long(bytes)));
    if (rec()->drag_marks) {
      if (rec()->marks) std::memcpy(rec()->drag_marks, rec()->marks, bytes);
      else std::memset(rec()->drag_marks, 0, bytes);
    }
    int32_t px = view.x, py = view.y, pw = view.w, ph = view.h;
    (void)size_box(kRubberBand, x_, y_, 1, 1, 0, 0, &px, &py, &pw, &ph, kSizeTopWindow, o_);
    if (pw > 0 && ph > 0) icon_list_rubber_select(o_);
    checked_free(rec()->drag_marks);
    rec()->drag_marks = nullptr;
  } else if (!down && std::abs(x - x_) <= kSlack && std::abs(y - y_) <= kSlack) {
    dbl = double_clicks() && wait_pointer_release(&x, &y, 0) != 0;
    (void)read_pointer_pos(&x, &y);
  }
  if (dbl) clear_all();
  reported_ = true;
  return o_->name;
}

int32_t ListPress::drag(int32_t i) {
  int32_t first = -1;
  const int32_t n = count_selected_items(o_, i, &first);
  if (!icon_item_marked(*rec(), i)) mark(i, true, kStateSelected);
  set_state_flag(kFlagDragging);
  (void)set_cursor_form(kCursorDrag);
  create_drag_image(32, n, nullptr, rec()->lines && rec()->lines[i] ? rec()->lines[i] : u"");
  reported_ = true;
  if (!(o_->handle & kIconDragDrop)) return o_->name;
  int32_t ox = 0, oy = 0;
  (void)icon_list_origin(o_, &ox, &oy);
  const QeRect r = icon_item_rect(*rec(), i, 0);
  int32_t px = 0, py = 0;
  const bool dropped = move_box(ox + r.x, oy + r.y, r.w, r.h, 0, 0, 0, 0, &px, &py, o_, nullptr, 0) == 1;
  clear_drag_image();
  if (!dropped) return o_->name;
  event_position().line = i;
  const PointerPosition p = pointer_position();
  icon_list_drop_destination(p.x, p.y, activation_running());
  return o_ == tree_head(o_) ? kIconListWindowDrop : o_->name;
}

void ListPress::finish() {
  if (wheel_)
    for (int32_t c = peek_input_code(); c == kWheelUp || c == kWheelDown; c = peek_input_code())
      (void)read_input_record();
  int32_t x = 0, y = 0;
  PressWatch watch(o_);
  obj_rec* o = o_;
  while (!aborted() && pump(&x, &y)) {
    wait_for_event(kPumpMs);
    if (!watch.lasts(&o)) break;
    o_ = o;
  }
  clear_state_flag(kFlagDragging);
  gone_ = !o;
}

int32_t ListPress::run() {
  int32_t& anchor = rec()->word[kIconRangeAnchor];
  if (multiple()) {
    if (pointer_mode() != kPointerThird) {
      anchor = -1;
    } else if (anchor < 0) {
      const int32_t next = peek_input_code();
      wheel_ = next == kWheelUp || next == kWheelDown;
      anchor = !wheel_ && is_pointer_key(next & ~(kShift | kCtrl)) && (next & kShift) ? current() : -1;
    }
    if (peek_input_code() == kShiftAlone) {
      (void)read_input_record();
      anchor = -1;
      return kIconListHighlight;
    }
  }
  draw_env* env = alloc_env();
  (void)set_cursor_form(kCursorList);
  (void)select_obj_font(o_, o_->font_fcolor, -1);
  (void)select_window_area(o_, 0);
  const uint8_t colour = o_->color, font_colour = o_->font_fcolor;
  window_rec* w = find_window_of_obj(o_);
  if (w && w->active_input != o_) (void)SetActiveInputObject(o_, kAsInput);
  const int32_t before = current();
  const int32_t code = code_of_view();
  const int32_t anchored = rec()->word[kIconRangeAnchor];  // the view's wait may move the record
  int32_t result = -1;
  const bool scrolled = code <= -11 && code >= -16;
  if (code == kFocusChanged && (o_->handle & kSignal)) result = o_->name;
  // A key that moved the current item goes on to a Shift range.
  if ((o_->handle & kSelectable) && !scrolled && (code != kFocusChanged || anchored >= 0)) {
    if (multiple() && get_select_modifier() == kModifierPlain && anchored < 0 && code == kWindowInside) clear_all();
    if (anchored >= 0 && count() > 0) {
      result = range();
    } else if (code == kActivateButtonEvent && current() >= 0 && current() < count()) {
      result = press_item(current(), true);
    } else if (code == kToggleButtonEvent && multiple() && current() >= 0 && current() < count()) {
      const int32_t c = current();
      mark(c, !icon_item_marked(*rec(), c), icon_item_marked(*rec(), c) ? kStateNormal : kStateSelected);
      result = o_->name;
    } else if (code == kWindowInside) {
      const int32_t i = item_at(x_, y_);
      if (i >= 0) result = press_item(i, false);
      else if (multiple()) result = empty_area();
    }
  }
  finish();
  if (gone_) {
    free_env(env);
    return -1;
  }
  o_->color = colour, o_->font_fcolor = font_colour;
  if (result == -1 && !reported_ && !multiple() && current() != before) result = o_->name;
  erase_scroll_overlay();
  free_env(env);
  return aborted() ? -1 : result;
}

}  // namespace

int32_t IconListEventProc(obj_rec* o, int32_t x, int32_t y) {
  proto_obj_event("\x0c" "IconListEventProc()", o, 0);
  int32_t result = -1;
  ltext_rec* l = o ? ltext_of_object(o) : nullptr;
  if (o && !(o->handle & (kIconSingle | kIconMultiple))) result = 0;
  else if (l) result = ListPress(o, x, y).run();
  proto_obj_event("\x9d" "IconListEventProc() = %ld", o, result);
  return result;
}

}  // namespace qe
