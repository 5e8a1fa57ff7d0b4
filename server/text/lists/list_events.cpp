// The event procedure of text lists: the entry that settles the list and
// its registers, the loop over keys and pointer presses, scrolling presses
// and the end that tells the caller whether the list's own event is due.
#include "server/text/lists/list_events.h"

#include <algorithm>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/poll_input.h"
#include "server/core/tasks.h"
#include "server/core/window_queries.h"
#include "server/forms/frame_events.h"
#include "server/forms/standin_pressing.h"
#include "server/forms/view_scroll.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/window_areas.h"
#include "server/text/lists/list_caret.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_events_detail.h"
#include "server/text/lists/list_keys.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/tree_views.h"

namespace qe {

ListPressTracking& list_press_tracking() {
  static ListPressTracking t;
  return t;
}

namespace {

constexpr uint32_t kAttrDisabled = 0x100;
constexpr uint32_t kHandleMode1 = 0x40, kHandleMode2 = 0x80;
constexpr int32_t kShiftOnly = 0x40000, kCtrl = 0x20000, kAlt = 0x10000, kFunction = 0x400000;
constexpr int32_t kHome = 0x800001, kEnd = 0x800002, kBackspace = 8, kDelete = 127, kInsert = 28;
constexpr int32_t kAltDown = 0x810016;
constexpr int32_t kMaxWaitingEvents = 8;
constexpr int32_t kDesignStyleDropDown = 7;

bool pointer_code(int32_t key) {
  return key == 0 || key == kButtonCodeLeft || key == kButtonCodeMiddle || key == kButtonCodeRight ||
         key == kButtonCodeTouch;
}

// Events that wait in the task's queue for the client to read.
int32_t task_events_waiting() {
  const task_module* m = server_area().module(current_task());
  if (!m || m->events.entry_size <= 0) return 0;
  return int32_t(__atomic_load_n(&m->events.fifo.used, __ATOMIC_ACQUIRE) / m->events.entry_size);
}

// Ctrl and Alt mean nothing to a list except on these keys; function keys keep theirs.
int32_t strip_modifiers(int32_t key) {
  const int32_t plain = key & ~(kCtrl | kAlt | kShiftOnly);
  if ((key & kFunction) && !(key & 0x800000)) return key;
  if ((key & kCtrl) && (plain == kDelete || plain == kKeyUp || plain == kKeyDown || plain == kInsert ||
                        plain == kKeyLeft || plain == kKeyRight))
    return key & ~kAlt;
  return key & ~(kCtrl | kAlt);
}

bool navigation_key(int32_t key) {
  switch (key & ~kShiftOnly) {
    case 0: case kHome: case kEnd: case kKeyUp: case kKeyDown: case kKeyPageUp: case kKeyPageDown:
    case kKeyWheelUp: case kKeyWheelDown:
      return !(key == kShiftOnly);
    default:
      return false;
  }
}

}  // namespace

void ListCall::post(int32_t code, int32_t key, int32_t line, int32_t doubleclick) {
  (void)post_task_event(-1, tree, code, key, -1, -1, -1, number, -1, line, doubleclick);
  queued = true;
}

bool ListCall::alive() {
  o = find_obj(tree, number);
  l = text_list_of(o);
  return o && l;
}

void ListCall::settle() {
  area_rec a;
  if (calc_obj_work_area(o, &a, -1, -1) == 0) screen = a.rect[kAreaClient];
  areas = a;
  area = list_work_area(o);
  dx = screen.x - area.x, dy = screen.y - area.y;
  checked_free(layout);
  layout = list_column_layout(o, area);
  for (int pass = 0; pass < 3; ++pass) list_update_scroll(o, &area, layout, l->tab_count);
  rows = list_visible_rows(o, area, o->event_mode != 3);
  cols = area.w / list_x_width(o) + 1;
}

int32_t ListCall::reported(int32_t line) const { return line < 0 ? line : list_reported_line(l, line); }

// Steps 6 and 7 of the entry: the focus display, or the registers the loop starts from.
int32_t ListCall::focus_display(int32_t state) {
  if (state == 2) {
    list_clear_marks(o, area, o->v_pos, l->current);
    state = 1;
  }
  const bool table = l->tab_count > 1;
  if (table || o->event_mode == 1 || (l->cur_col >= o->h_pos && l->cur_col < o->h_pos + cols))
    (void)list_place_caret(area, o, layout, table && o->event_mode == 1 ? 1 : state, rows, cols);
  return 0;
}

void ListCall::start_registers() {
  ListPressTracking& t = list_press_tracking();
  EventPosition& p = event_position();
  const int32_t col = l->current < l->line_count ? l->cur_col : 0;
  p.x1 = p.x2 = col;
  p.y1 = p.y2 = reported(l->current);
  p.line = p.y1;
  p.doubleclick = 0;
  if (t.shift_extension) {
    const EventPosition kept = t.saved;
    p.x1 = kept.x1, p.y1 = kept.y1, p.x2 = kept.x2, p.y2 = kept.y2;
  } else {
    t.anchor_line = l->current, t.anchor_col = l->cur_col;
  }
  if (o->event_mode == 2 && pointer_mode() != kPointerThird) p.x1 = p.x2 = -1;
}

// One key: true when the call ends with it.
bool ListCall::key_step(int32_t key) {
  const int32_t mode = o->event_mode;
  if (mode == 3 && key == kBackspace && (l->current > 0 || l->cur_col > 0)) {
    const int32_t col_before = l->cur_col, line_before = l->current;
    (void)list_key_input(o, kKeyLeft);
    if (!alive()) return true;
    // In a table the step may have left the cell: nothing is deleted then.
    if (l->tab_count > 1 && (l->current != line_before || l->cur_col != col_before)) return false;
    key = kDelete;
  }
  if (mode == 3 && (l->current < o->v_pos || l->current >= o->v_pos + rows)) {
    (void)ScrollWindow(0, nullptr, o, std::max(0, l->current - rows + 1), o->h_pos);
    if (!alive()) return true;
  }
  key = strip_modifiers(key);
  const bool paging = key == kKeyPageUp || key == kKeyPageDown;
  const int32_t left = mode == 0 && !paging ? key : list_key_input(o, key);
  if (!alive()) return true;
  if (mode != 2) {
    EventPosition& p = event_position();
    p.x2 = l->cur_col, p.y2 = reported(l->current);
    if (l->tab_count > 1) p.x1 = p.x2, p.y1 = p.y2;
  }
  navigated = navigated || navigation_key(key);
  if (mode == 0 && (key == kKeyUp || key == kKeyDown)) nav_key = key;
  if (navigation_key(left)) return false;
  if (left == kShiftOnly) {
    post(kListRangeEvent, left, reported(l->current), 0);
  } else {
    post(kListKeyEvent, left, reported(l->current), 0);
  }
  result = pointer_mode() != kPointerThird && mode != 0 ? kListKeyEvent : -1;
  return true;
}

// The keys of this call: the one it came with, then what waits behind it
// while the client's queue is not flooded. A key handed back by the client
// goes alone: keys typed behind it are the client's to see first, and taken
// here their events would be dropped with the handed-back key's own.
void ListCall::key_loop(int32_t key) {
  if (peek_input_code() == key) (void)read_input_record();
  for (;;) {
    if (key_step(key) || handed_back_key_running()) return;
    const int32_t next = peek_input_code();
    if (next == -1 || pointer_code(next) || next == kButtonCodeLeft) return;
    if (task_events_waiting() > kMaxWaitingEvents && !list_press_tracking().shift_extension) return;
    key = read_input_record();
  }
}

// An empty list in mode 1 is a button.
int32_t ListCall::as_button(int32_t key) {
  if (pointer_mode() == kPointerThird) {
    post(kListKeyEvent, pointer_code(key) ? read_input_record() : key, -1, 0);
    return 0;
  }
  int32_t x = pointer_position().x, y = pointer_position().y;
  const int32_t twice = wait_pointer_release(&x, &y, 0);
  post(number, key, -1, twice ? int32_t(0x80000000u) : 0);
  return 0;
}

void ListCall::finish() {
  ListPressTracking& t = list_press_tracking();
  if (!alive()) return;
  if (o->design == kDesignStyleDropDown && scrolled && result == -1 && !queued) {
    post(number, kAltDown, reported(l->current), 0);
    result = number;
  }
  t.saved = event_position();
  if (focus_state > 0) {
    result = 0;
    return;
  }
  if (!queued && number >= 0 && result == -1) {
    const bool moved = l->current != start_line || (o->event_mode == 3 && l->tab_count > 1 && l->cur_col != start_col);
    if (moved) {
      event_position().line = reported(l->current);
      result = number;
    } else if (empty_press) {
      event_position().line = -1;
      result = number;
    }
  }
  if (o->event_mode == 0 && nav_key && (o->handle & kHandleReports)) {
    EventPosition& p = event_position();
    p.y1 = o->v_pos, p.y2 = o->v_pos + rows, p.x1 = p.x2 = -1;
    const int32_t step = nav_key == kKeyUp ? -1 : 1;
    p.line = std::clamp(l->current + step, 0, std::max(0, l->line_count - 1));
    result = number;
  }
  if (!(o->handle & kHandleReports) && result != kListTabConfiguration) result = -1;
}

int32_t ListCall::run(int32_t x, int32_t y, int32_t key) {
  early = true;
  if (o->attr & kAttrDisabled) return -1;
  if (o->event_mode == 0 && (o->handle & kHandleMode1)) o->event_mode = 1;
  if (o->event_mode == 0 && (o->handle & kHandleMode2)) o->event_mode = 2;
  const bool empty = l->line_count == 0 && l->tab_count == 0;
  if (empty && o->event_mode == 1 && !list_press_tracking().row_drag && focus_state == 0) return as_button(key);
  const ListDrawing drawing(o, true);
  settle();
  start_line = l->current, start_col = l->cur_col;
  if (focus_state) return focus_display(focus_state);
  early = false;
  start_registers();
  if (pointer_code(key))
    pointer_loop(x, y);
  else
    key_loop(key);
  return result;
}

namespace {

// A tree list works on its view, rebuilt when stale.
void view_in(obj_rec* o) {
  const list_rec* l = text_list_of(o);
  if (!l || tree_view_swapped_in(l)) return;
  if (!(l->list_flags & kListViewStale) && !(l->tree_view && l->tree_view->line_count < l->line_count)) return;
  list_build_tree_view(o);
  if (list_rec* built = text_list_of(o); built && built->tree_view) list_copy_selection(built, built->tree_view);
}

int32_t enter(obj_rec* o, int32_t x, int32_t y, int32_t key, int32_t focus_state) {
  note_pressing_call("TextListEventProc", o, {x, y, key});
  (void)proto_obj_event("\x0c" "TextListEventProc()", o, 0);
  ListCall c;
  c.o = o;
  c.l = text_list_of(o);
  int32_t result = -1;
  if (c.l) {
    c.tree = tree_head(o)->name, c.number = o->name, c.focus_state = focus_state;
    ListPressTracking& t = list_press_tracking();
    ++t.nesting;
    if (t.nesting == 1) view_in(o);
    c.l = text_list_of(o);
    result = c.run(x, y, key);
    if (!c.early) {
      c.finish();
      result = c.result;
    }
    // A tree list's model goes back into the object, whoever swapped its view in.
    if (t.nesting == 1 && c.alive() && tree_view_swapped_in(c.l)) list_copy_selection(c.l, c.l->tree_view);
    --t.nesting;
    t.row_drag = false;
    checked_free(c.layout);
  }
  (void)proto_obj_event("\x9d" "TextListEventProc() = %ld", c.alive() ? c.o : nullptr, result);
  return result;
}

}  // namespace

int32_t TextListEventProc(obj_rec* o, int32_t x, int32_t y, int32_t key) { return enter(o, x, y, key, 0); }

int32_t TextListEventProc(obj_rec* o, int32_t state) {
  return enter(o, pointer_position().x, pointer_position().y, 0, state <= 0 ? 1 : state);
}

}  // namespace qe
