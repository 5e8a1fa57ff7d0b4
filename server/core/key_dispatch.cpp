#include "server/core/key_dispatch.h"

#include "library/core/heap.h"
#include "server/core/event_queue.h"
#include "server/core/focus_rules.h"
#include "server/core/key_rows_objects.h"
#include "server/core/key_windows.h"
#include "server/core/pointer_input.h"
#include "server/core/special_keys.h"
#include "server/text/lists/list_model.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/focus.h"
#include "server/forms/object_event.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/render/object_geometry.h"
#include "server/text/edit/edit_fields.h"

namespace qe {
namespace {

constexpr int32_t kEventKey = -26, kEventClose = -8, kEventFocusChanged = -46, kEventFocusRequest = -53;
constexpr int32_t kReturn = 13, kCtrlJ = 10, kTab = 9, kBacktab = 29, kSpace = 0x20;
constexpr int32_t kLeft = 0x800008, kUp = 0x80000B, kRight = 0x80000C, kDown = 0x800016;
constexpr int32_t kAltAlone = 0x10000, kCtrlAlone = 0x20000, kAltSpace = 0x10020;
constexpr int32_t kCtrlTab = 0x20009;
constexpr uint32_t kHandleDefaultButton = 0x4, kHandleReturn = 0x8, kHandleInitialFocus = 0x400;
constexpr uint32_t kHandleNavigation = 0x200000, kHandleTab = 0x400000, kHandleChosenDefault = 0x1000000;
constexpr uint32_t kHandleAllKeys = 0x4000000, kHandleConsent = 0x8000000, kHandleFieldArrows = 0x100000;
constexpr int16_t kButton = 2, kEditText = 3, kSwitch = 5, kSelectBox = 8, kIconButton = 10, kWindowType = 13;
constexpr int16_t kMainMenu = 15, kSubMenu = 16, kCombo = 34, kRegister = 35, kSpin = 36;
constexpr int16_t kDialogue = 2, kTextList = 6;
constexpr int32_t kPageHotkey = 0x10030;
// Special keys only the input-method task may get.
constexpr int32_t kImeKeyA = 0x80003A, kImeKeyB = 0x8000BA;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }
bool is_field(const obj_rec* o) { return o && (o->typ == kEditText || o->typ == kCombo || o->typ == kSpin); }
int32_t tree_number(const window_rec& w) { return w.tree->name; }

int32_t post(const window_rec& w, int32_t code, int32_t key, int32_t dest_name, int32_t dest_pos = -1,
             int32_t source_pos = -1) {
  post_task_event(w.task, tree_number(w), code, key, -1, -1, -1, dest_name, dest_pos, source_pos, -1);
  return code;
}
int32_t active_number(const window_rec& w) { return valid(w.active_input) ? w.active_input->name : -1; }

int32_t index_in_tree(const window_rec& w, const obj_rec* o) { return o ? int32_t(o - w.tree) : 0; }

// Alt + character: the first selectable object with that hotkey.
int32_t hotkey(window_rec& w, int32_t key) {
  read_input_record();
  const int32_t want = key & 0xFF;
  auto lower = [](int32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  for (obj_rec* o = w.tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o->typ == kRegister) {
      const int32_t page = register_page_of_hotkey(o, want);
      if (page < 0) continue;
      pointer_state().last_code = kPageHotkey + page;
      activate_object(&w, o);
      (void)set_switch_state(o, page);
      return o->name;
    }
    if (o->typ == kMainMenu || o->typ == kSubMenu) continue;
    if (!o->hotkey || lower(o->hotkey) != lower(want) || !obj_is_selectable(o)) continue;
    activate_object(&w, o);
    if (o->typ == kButton || o->typ == kSwitch || o->typ == kSelectBox || o->typ == kIconButton)
      unget_input_record(kSpace);
    return -1;
  }
  return -1;
}

bool claimed_by(const obj_rec* o, int32_t key, bool tree) {
  if (!o) return false;
  if (o->handle & kHandleAllKeys) return true;
  if ((o->handle & kHandleNavigation) && is_pointer_key(key)) return true;
  if (tree) return (o->handle & kHandleTab) && is_tab_key(key);
  return (o->handle & kHandleNavigation) && is_shift_navigation(key);
}

// Keys a tree or its active object takes by their handle bits; true when taken.
// A key handed back for an object (mode 2) is for the object to apply: were
// it claimed, it would go back to the client that handed it over.
bool taken_by_handle(window_rec& w, int32_t key, int32_t mode, int32_t* code) {
  if ((key & kAltAlone) || key == kCtrlTab + kAltAlone || key == 0x40000) return false;
  obj_rec* active = valid(w.active_input) ? w.active_input : nullptr;
  const bool field_return = is_field(active) && (active->handle & kHandleReturn) && key == kReturn;
  const bool claimed = mode != kStackInjectKey && (claimed_by(w.tree, key, true) || claimed_by(active, key, false));
  if (!claimed && !field_return) return false;
  if (key == kReturn && !(w.tree->handle & kHandleAllKeys) && active && (active->handle & kHandleAllKeys) &&
      press_default_button(w, code))
    return true;
  read_input_record();
  if ((key == kImeKeyA || key == kImeKeyB) && !is_ime_task(w.task)) return true;
  if (field_return && !(w.tree->handle & kHandleAllKeys)) {
    *code = post(w, active->name, key, active->name, -1, 0x8000 + active->v_pos);
    return true;
  }
  if (active && active->typ == kTextList) set_list_event_pos(active);
  *code = post(w, kEventKey, key, active_number(w));
  return true;
}

// Return and Ctrl+J: the chosen default button takes it as Space, else the
// tree's default button posts its event.
int32_t return_key(window_rec& w, int32_t key) {
  read_input_record();
  obj_rec* active = valid(w.active_input) ? w.active_input : nullptr;
  if (active && (active->handle & kHandleChosenDefault)) {
    int32_t x = 0, y = 0;
    object_centre(active, &x, &y);
    const int32_t r = ObjectEventProc(w.tree, x, y, kSpace);
    return r >= 0 ? post(w, r, key, r) : -1;
  }
  if (active && active->typ == kTextList && (active->handle & kHandleReturn)) return text_list_return(w, active, key);
  if (obj_rec* b = find_default_button(w.tree)) return post(w, b->name, key, b->name);
  return post(w, kEventKey, key, active_number(w));
}

int32_t other_key(window_rec& w, int32_t key) {
  read_input_record();
  obj_rec* active = valid(w.active_input) ? w.active_input : nullptr;
  const bool tree_takes = w.tree->handle & kHandleNavigation;
  const bool field_keeps = is_field(active) && !(active->handle & kHandleFieldArrows);
  if (!tree_takes && !field_keeps) {
    switch (key) {
      case kLeft: move_focus(&w, kFocusLeft); return -1;
      case kRight: move_focus(&w, kFocusRight); return -1;
      case kUp: move_focus(&w, kFocusUp); return -1;
      case kDown: move_focus(&w, kFocusDown); return -1;
      default: break;
    }
  }
  return post(w, kEventKey, key, active_number(w));
}

// An active edit field's keys: its own handling; a direction ends the editing.
bool field_key(window_rec& w, int32_t key) {
  obj_rec* active = w.active_input;
  if (!is_field(active)) return false;
  const bool printable = key >= 0x20 && key <= 0xFFFE;
  const bool editing = printable || key == 8 || key == 0x1B || key == 0x7F || key == 0x1C || key == 3 ||
                       key == 0x16 || key == 0x18 || key == 0x2001C || key == 0x4001C || key == 0x4007F ||
                       key == 0x840008 || key == 0x84000C || key == 0x840001 || key == 0x840002 ||
                       is_pointer_key(key);
  if (!editing) return false;
  const int32_t direction = etext_end_with_key(active, key);
  if (!direction) {
    read_input_record();
    return true;
  }
  if (active->handle & kHandleInitialFocus) (void)SetActiveInputObject(active, 0);
  w.active_input = nullptr;
  read_input_record();
  const int32_t from = index_in_tree(w, active);
  const int32_t to = find_neighbour_obj(w.tree, from, direction);
  if (to > 0) activate_object(&w, w.tree + to);
  return true;
}

int32_t table(window_rec& w, int32_t key, int32_t mode) {
  switch (key) {
    case kCtrlAlone:
      read_input_record();
      return -1;
    case kAltSpace:
      read_input_record();
      return post(w, kEventClose, key, -1);
    default: break;
  }
  if (key >= 0x400001 && key <= 0x40000C) {
    read_input_record();
    return post(w, kEventKey, key, active_number(w));
  }
  if (key >= 0x410001 && key <= 0x41000C) {  // the other Alt+F keys: nothing here
    read_input_record();
    return -1;
  }
  int32_t code = -1;
  switch (object_key_rows(w, key, mode, &code)) {
    case RowResult::Taken: return code;
    case RowResult::LastRow: return other_key(w, key);
    case RowResult::NotTaken: break;
  }
  if (field_key(w, key)) return -1;
  if (key == kTab || key == kBacktab) {
    read_input_record();
    move_focus(&w, key == kTab ? kFocusNext : kFocusPrevious);
    return -1;
  }
  if ((key == kReturn || key == kCtrlJ) && !(w.tree->handle & kHandleNavigation)) return return_key(w, key);
  if (late_object_key_rows(w, key, &code)) return code;
  return other_key(w, key);
}

}  // namespace

void activate_object(window_rec* w, obj_rec* obj) {
  obj_rec* old = valid(w->active_input) ? w->active_input : nullptr;
  if (w->tree->structur == kDialogue) {
    if (old) old->handle &= ~(kHandleChosenDefault | kHandleDefaultButton);
    obj->handle |= kHandleChosenDefault;
  }
  if (obj->typ != kWindowType) obj->handle &= ~kHandleInitialFocus;
  if (is_field(obj)) obj->stat |= 0x80;
  if ((obj->handle & kHandleConsent) && old && old != obj && pointer_mode() == kPointerThird)
    post(*w, kEventFocusChanged, pointer_state().last_code, -1, old->name, obj->name);
  (void)SetActiveInputObject(obj, 1);
  w->active_input = obj;
}

int32_t move_focus(window_rec* w, int32_t direction) {
  obj_rec* focused = valid(w->active_input) ? w->active_input : nullptr;
  const int32_t to = find_neighbour_obj(w->tree, index_in_tree(*w, focused), direction);
  if (to <= 0) return 0;
  obj_rec* found = w->tree + to;
  if ((w->tree->handle & kHandleConsent) || (focused && (focused->handle & kHandleConsent))) {
    post(*w, kEventFocusRequest, pointer_state().last_code, -1, found->name, focused ? focused->name : -1);
    if (focused && focused->typ == kEditText) {
      Object desc = *focused;
      desc.handle |= kHandleInitialFocus;
      (void)set_obj_desc(focused, &desc);
    }
    return 1;
  }
  activate_object(w, found);
  return 1;
}

PathEnd stack_key_path(StackOp& op) {
  op.code = window_stack_keys(op.mode, op.argument);
  return PathEnd::Done;
}

int32_t window_stack_keys(int32_t mode, intptr_t argument) {
  const int32_t key = peek_input_code();
  if (key == -1) return -1;
  window_rec* w = key_window(mode, argument);
  auto& stack = window_stack();
  if (!w || w == &stack.front() || !valid(w->tree)) {
    key_without_window(w == &stack.front());
    return -1;
  }
  if (w->task >= 0) set_current_task(w->task);
  if (w->resource >= 0) rs_change(w->resource);
  stack_focus_maintenance(*w);
  if (is_alt_character(key)) return hotkey(*w, key);
  // A message box's loop answers Return with the box's own default button.
  if ((w->flags & kWindowDialog) && (key == kReturn || key == kCtrlJ)) {
    read_input_record();
    return post(*w, kEventKey, key, active_number(*w));
  }
  int32_t code = -1;
  if (taken_by_handle(*w, key, mode, &code)) return code;
  if (start_function_key_program(key) == -1) {
    // Started: the key is consumed here, so the next key stays intact.
    read_input_record();
    return -1;
  }
  if (window_key(*w, key, &code)) return code;
  return table(*w, key, mode);
}

}  // namespace qe
