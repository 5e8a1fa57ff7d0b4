#include "server/core/key_rows_objects.h"

#include "library/core/fifo.h"
#include "library/core/heap.h"
#include "server/core/core_tables.h"
#include "server/core/event_queue.h"
#include "server/core/focus_rules.h"
#include "server/core/key_dispatch.h"
#include "server/core/main_loop.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_input.h"
#include "server/core/special_keys.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/focus.h"
#include "server/forms/object_event.h"
#include "server/forms/standin_focus.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/text_setters.h"
#include "server/forms/view_scroll.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/value_queries.h"
#include "server/render/object_redraw.h"
#include "server/text/lists/list_model.h"

namespace qe {
namespace {

constexpr int32_t kLeft = 0x800008, kUp = 0x80000B, kRight = 0x80000C, kDown = 0x800016;
constexpr int32_t kWheelUp = 0x800017, kWheelDown = 0x800018, kPageUp = 0x800089, kPageDown = 0x8000B3;
constexpr int32_t kReturn = 13, kShiftAlone = 0x40000, kChangeKey = 0x8FFFFF;
constexpr uint32_t kHandleEnabled = 0x1, kHandleInitialFocus = 0x400;
constexpr uint32_t kHandleListTab = 0x400000, kHandleDefaultReturn = 0x1 | 0x4 | 0x8;
constexpr uint32_t kAttrVertical = 0x4;
constexpr int16_t kElementsVScroll = 0x100, kElementsHScroll = 0x800, kElementsRegisterKeys = 0x900;
constexpr uint8_t kStatSelectAll = 0x80, kStatPressed = 0x2;
constexpr int16_t kList = 6, kListBox = 7, kSelectBox = 8, kEditText = 3, kGraphicBox = 21, kSlider = 26;
constexpr int16_t kIconList = 32, kBitmap = 33, kCombo = 34, kRegister = 35, kSpin = 36;
constexpr int32_t kListFocusDisplay = 2;
// The destination fields of the change key's event, as clients know them.
constexpr int32_t kChangeDest = 3, kChangeRsc = 4, kChangeTree = 5, kChangeName = 6;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }
bool is_field(const obj_rec* o) { return o->typ == kEditText || o->typ == kCombo || o->typ == kSpin; }
bool has_lines(const obj_rec* o) { return o->typ == kListBox || o->typ == kSelectBox || o->typ == kCombo; }
bool is_arrow(int32_t key) { return key == kLeft || key == kUp || key == kRight || key == kDown; }
bool is_wheel(int32_t key) { return key == kWheelUp || key == kWheelDown; }

obj_rec* active_of(const window_rec& w) { return valid(w.active_input) ? w.active_input : nullptr; }

// What a posting needs of the window, taken before anything may serve
// requests (the stack may change meanwhile).
struct Target {
  int32_t task, tree;
};
Target target_of(const window_rec& w) { return {w.task, w.tree->name}; }

int32_t post(const Target& t, int32_t code, int32_t key, int32_t source_pos = -1) {
  post_task_event(t.task, t.tree, code, key, -1, -1, -1, -1, -1, source_pos, -1);
  return code;
}

// Bytes waiting in the input fifo: an event procedure that reads the key
// itself leaves fewer.
long input_waiting() {
  const long n = qe_fifo_info(core_tables().input_fifo);
  return n > 0 ? n : 0;
}

// The key a procedure was handed is read when the procedure left it
// waiting, so that it cannot come round again.
void read_unless_taken(long before) {
  if (input_waiting() >= before) (void)read_input_record();
}

// The current line of a list, combo box or register; 0 none.
int32_t current_line(const obj_rec* o) {
  const int32_t pos = obj_position(o);
  return pos > 0 ? pos : 0;
}

// UP, DOWN and the wheel keys select the line before or after the current one.
int32_t list_line_key(window_rec& w, obj_rec* o, int32_t key) {
  const Target t = target_of(w);
  (void)read_input_record();
  // Further wheel notches already waiting move no further.
  while (is_wheel(peek_input_code())) (void)read_input_record();
  const int32_t line = cur_state_index(o) + (key == kUp || key == kWheelUp ? -1 : 1);
  if (line >= 0 && line < register_page_count(o)) {
    (void)set_pos(o, line);
    if (o->typ == kCombo) {
      char16_t** text = get_entry_text(o, line);
      (void)set_text(o, text ? *text : nullptr);
      o->handle &= ~kHandleInitialFocus;
      o->stat |= kStatSelectAll;
      (void)SetActiveInputObject(o, 1);
    }
  }
  return post(t, o->name, key, current_line(o));
}

// LEFT and RIGHT (a vertical register also the wheel keys) select the
// nearest page before or after the current one that may be selected.
bool register_step(const obj_rec* reg, int32_t key, int32_t* step) {
  const bool vertical = reg->attr & kAttrVertical;
  if (key == kLeft || (vertical && key == kWheelUp)) *step = -1;
  else if (key == kRight || (vertical && key == kWheelDown)) *step = 1;
  else return false;
  return true;
}

int32_t register_key(obj_rec* reg, int32_t step) {
  (void)read_input_record();
  const int32_t count = register_page_count(reg);
  for (int32_t page = cur_state_index(reg) + step; page >= 0 && page < count; page += step) {
    if (!tab_page_enabled(reg, page)) continue;
    (void)set_switch_state(reg, page);
    return reg->name;
  }
  return -1;
}

// The key an object's event procedure gets for `key`, 0 when the procedure
// does not take it. The wheel counts as UP and DOWN on sliders and spin
// controls. (Alt+UP and Alt+DOWN on lists are window keys.)
int32_t procedure_key(const obj_rec* o, int32_t key) {
  const int32_t as_arrow = key == kWheelUp ? kUp : key == kWheelDown ? kDown : key;
  switch (o->typ) {
    case kSlider:
      if (is_pointer_key(key)) return as_arrow;
      break;
    case kSpin:
      if (as_arrow == kUp || as_arrow == kDown) return as_arrow;
      break;
    case kGraphicBox:
    case kBitmap: {
      const bool vertical = key == kUp || key == kDown || key == kPageUp || key == kPageDown || is_wheel(key);
      const bool horizontal = key == kLeft || key == kRight || is_wheel(key);
      if (((o->elements & kElementsVScroll) && vertical) || ((o->elements & kElementsHScroll) && horizontal))
        return key;
      break;
    }
    default: break;
  }
  if (!is_space_char(key) || is_field(o) || o->typ == kGraphicBox) return 0;
  if (o->typ == kRegister && !(o->elements & kElementsRegisterKeys)) return 0;
  return key;
}

// Where a key handed to a procedure is pressed: the object's centre, or
// for a minimised window the pointer as it is.
void press_point(const window_rec& w, obj_rec* o, int32_t* x, int32_t* y) {
  if (w.focus_state == 2 || w.display_state == 2) {
    *x = pointer_position().x, *y = pointer_position().y;
    return;
  }
  object_centre(o, x, y);
}

int32_t procedure_row(window_rec& w, obj_rec* o, int32_t key, int32_t handed) {
  const Target t = target_of(w);
  (void)read_input_record();
  int32_t x = 0, y = 0;
  press_point(w, o, &x, &y);
  const long before = input_waiting();
  const int32_t r = ObjectEventProc(w.tree, x, y, handed);
  // A text list's dispatch puts the key back for its procedure to read; one
  // left there would come round again.
  if (input_waiting() > before && peek_input_code() == handed) (void)read_input_record();
  return r >= 0 ? post(t, r, key) : -1;
}

// The wheel on a graphic box that does not scroll: the focus goes to the
// largest selectable object on the same owner and page (a list or view
// there that can scroll). False when the box lies on no owner or nothing
// else there can take the focus.
bool wheel_to_linked(window_rec& w, obj_rec* box) {
  if (box->refer_to_obj < 0) return false;
  obj_rec* best = nullptr;
  int64_t best_area = 0;
  for (obj_rec* o = w.tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o == box || o->refer_to_obj != box->refer_to_obj || o->refer_to_nr != box->refer_to_nr) continue;
    const int64_t area = int64_t(o->width) * o->height;
    if (area > best_area && obj_is_selectable(o)) best = o, best_area = area;
  }
  if (!best) return false;
  (void)read_input_record();
  activate_object(&w, best);
  return true;
}

bool icon_list_key(int32_t key) {
  return is_space_char(key) || key == kReturn || is_arrow(key) || key == kPageUp || key == kPageDown ||
         is_wheel(key) || key == kShiftAlone;
}

// The icon list's procedure reads the key itself; -1 lets the key go on.
RowResult icon_list_row(window_rec& w, obj_rec* o, int32_t key, int32_t* code) {
  const Target t = target_of(w);
  int32_t x = 0, y = 0;
  press_point(w, o, &x, &y);
  const long before = input_waiting();
  const int32_t r = IconListEventProc(o, x, y);
  if (r == -1) return input_waiting() < before ? RowResult::Taken : RowResult::LastRow;
  read_unless_taken(before);
  *code = post(t, r, key, valid(o) ? obj_position(o) : -1);
  return RowResult::Taken;
}

// The text list's procedure reads the key itself; any answer but -1 is the
// list's event.
int32_t text_list_row(window_rec& w, obj_rec* o, int32_t key) {
  const Target t = target_of(w);
  const int32_t number = o->name;
  int32_t x = 0, y = 0;
  press_point(w, o, &x, &y);
  const long before = input_waiting();
  const int32_t r = TextListEventProc(o, x, y, key);
  read_unless_taken(before);
  if (r == -1) return -1;
  if (valid(o)) set_list_event_pos(o);
  return post(t, number, key);
}

}  // namespace

void object_centre(obj_rec* obj, int32_t* x, int32_t* y) {
  draw_env* env = alloc_env();
  int32_t ox = 0, oy = 0;
  if (select_window_area(obj, 0) == 0) ox = drawing_state().origin_x, oy = drawing_state().origin_y;
  free_env(env);
  *x = ox + obj->x + obj->width / 2;
  *y = oy + obj->y + obj->height / 2;
}

int32_t register_page_of_hotkey(const obj_rec* reg, int32_t ch) {
  auto lower = [](int32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  for (int32_t page = 0, n = register_page_count(reg); page < n; ++page)
    if (const int32_t c = register_page_hotkey(reg, page); c && lower(c) == lower(ch)) return page;
  return -1;
}

RowResult object_key_rows(window_rec& w, int32_t key, int32_t mode, int32_t* code) {
  *code = -1;
  obj_rec* o = active_of(w);
  if (!o) return RowResult::NotTaken;
  if (o->typ == kList && o->event_mode == 3 && (!is_tab_key(key) || (o->handle & kHandleListTab) || mode == 2)) {
    *code = text_list_row(w, o, key);
    return RowResult::Taken;
  }
  if (has_lines(o) && (key == kUp || key == kDown || is_wheel(key))) {
    *code = list_line_key(w, o, key);
    return RowResult::Taken;
  }
  if ((o->typ == kListBox || o->typ == kSelectBox) && (key == kLeft || key == kRight)) {
    (void)read_input_record();
    (void)move_focus(&w, key == kLeft ? kFocusLeft : kFocusRight);
    return RowResult::Taken;
  }
  if (int32_t step = 0; o->typ == kRegister && register_step(o, key, &step)) {
    *code = register_key(o, step);
    return RowResult::Taken;
  }
  if (const int32_t handed = procedure_key(o, key)) {
    *code = procedure_row(w, o, key, handed);
    return RowResult::Taken;
  }
  if (o->typ == kGraphicBox && is_wheel(key) && wheel_to_linked(w, o)) return RowResult::Taken;
  if (o->typ == kIconList && ((o->handle & kHandleEnabled) || o->elements) && pointer_mode() == kPointerThird &&
      icon_list_key(key))
    return icon_list_row(w, o, key, code);
  return RowResult::NotTaken;
}

bool late_object_key_rows(window_rec& w, int32_t key, int32_t* code) {
  *code = -1;
  obj_rec* o = active_of(w);
  if (key == kChangeKey) {
    (void)read_input_record();
    if (o)
      *code = post_task_event(w.task, w.tree->name, o->name, pointer_state().last_code, kChangeDest, kChangeRsc,
                              kChangeTree, kChangeName, -1, -1, -1) != 0
                  ? o->name
                  : -1;
    return true;
  }
  if (!o) return false;
  if (o->typ == kList) {
    *code = text_list_row(w, o, key);
    return true;
  }
  if (o->typ == kRegister && o->v_length != 0) {
    (void)scroll_view_pointer(o);
    return true;
  }
  return false;
}

int32_t text_list_return(window_rec& w, obj_rec* list, int32_t key) {
  const Target t = target_of(w);
  const int32_t line = current_line(list);
  EventPosition& p = event_position();
  p.x1 = 0, p.y1 = line;
  if (list->event_mode == 2) {
    bitset_put(list, line, 1);
    (void)TextListEventProc(list, kListFocusDisplay);
  }
  return post(t, list->name, key, line);
}

bool press_default_button(window_rec& w, int32_t* code) {
  obj_rec* button = nullptr;
  for (obj_rec* o = w.tree + 1; o->typ != QE_END_OF_TREE && !button; ++o)
    if ((o->handle & kHandleDefaultReturn) == kHandleDefaultReturn && obj_is_visible(o) && obj_type_no_input(o))
      button = o;
  if (!button) return false;
  const int32_t key = read_input_record();
  const Target t = target_of(w);
  const int32_t number = button->name, resource = w.resource;
  const uint8_t was = button->stat & kStatPressed;
  button->stat |= kStatPressed;
  (void)redraw_obj(button);
  wait_for_event(-1);
  // The wait may have served requests that changed or removed the button.
  if (resource >= 0) rs_change(resource);
  if (obj_rec* again = find_obj(t.tree, number)) {
    again->stat = uint8_t((again->stat & ~kStatPressed) | was);
    (void)redraw_obj(again);
  }
  *code = post(t, number, key);
  return true;
}

}  // namespace qe
