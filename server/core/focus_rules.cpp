#include "server/core/focus_rules.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "library/core/heap.h"
#include "server/core/event_queue.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_input.h"
#include "server/core/standin_server.h"
#include "server/core/tasks.h"
#include "server/core/special_keys.h"
#include "server/core/window_commands.h"
#include "server/core/window_stack.h"
#include "server/forms/resize_layout.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/relayout.h"
#include "server/objects/resources.h"
#include "server/objects/standin_object_changes.h"
#include "server/objects/set_handlers.h"
#include "server/objects/trees.h"
#include "server/win32/display_open.h"
#include "server/win32/menu_objects.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

// Object types.
constexpr int16_t kText = 1, kButton = 2, kEditText = 3, kSwitch = 5, kList = 6, kListBox = 7, kSelectBox = 8;
constexpr int16_t kIconButton = 10, kWindow = 13, kMainMenu = 15, kSubMenu = 16, kGraphicBox = 21;
constexpr int16_t kInputBox = 32, kCombo = 34, kRegister = 35, kSpin = 36, kEnd = QE_END_OF_TREE;

constexpr uint32_t kHandleEnabled = 0x1, kHandleDefaultButton = 0x4, kHandleInitialFocus = 0x400;
constexpr uint32_t kHandleNavigation = 0x200000, kHandleRefusesFocus = 0x800000;
constexpr uint32_t kHandleChosenDefault = 0x1000000, kHandleAllKeys = 0x4000000;
constexpr uint32_t kHandleScrollsPage = 0x1000, kHandleNoHotkeys = 0x20000000, kHandleKeepsHotkey = 0x20800000;
constexpr uint32_t kAttrRegisterNoFocus = 0x840, kAttrRegisterVertical = 0x4;
constexpr uint8_t kStatSelectAll = 0x80;
constexpr int kFlagNeighbourSearch = 46, kFlagKeepFocusIndex = 55;
constexpr int32_t kLabelGap = 16;
constexpr int kFlagSwitchDrawing = 82;
constexpr uint16_t kElementScrollBars = 0xFC0;
constexpr int8_t kDesignListKept = 5, kDesignViewKept = 9, kDesignViewReset = 6;

// Types 2, 3, 5-10, 14, 17-19, 21, 22, 26-30, 32-36.
constexpr uint64_t kFocusableTypes = (1ull << 2) | (1ull << 3) | (1ull << 5) | (1ull << 6) | (1ull << 7) |
                                     (1ull << 8) | (1ull << 9) | (1ull << 10) | (1ull << 14) | (1ull << 17) |
                                     (1ull << 18) | (1ull << 19) | (1ull << 21) | (1ull << 22) | (1ull << 26) |
                                     (1ull << 27) | (1ull << 28) | (1ull << 29) | (1ull << 30) | (1ull << 32) |
                                     (1ull << 33) | (1ull << 34) | (1ull << 35) | (1ull << 36);

bool focusable_type(int32_t typ) { return typ >= 0 && typ < 64 && (kFocusableTypes >> typ) & 1; }
bool is_field(const obj_rec* o) { return o->typ == kEditText || o->typ == kCombo || o->typ == kSpin; }
bool on_register(const obj_rec* o) { return o->refer_to_obj >= 0; }

int32_t count_of(const obj_rec* tree) {
  int32_t n = 0;
  while (tree[n].typ != kEnd) ++n;
  return n;
}

// The register an object lies on: backwards in the tree first, else by number.
const obj_rec* owner_register(const obj_rec* tree, const obj_rec* o) {
  for (const obj_rec* r = o; r >= tree; --r)
    if (r->typ == kRegister && r->name == o->refer_to_obj) return r;
  for (const obj_rec* r = o; r->typ != kEnd; ++r)
    if (r->typ == kRegister && r->name == o->refer_to_obj) return r;
  return nullptr;
}

// The neighbour rules of the register the search comes from or lands on.
int32_t enter_register(obj_rec* tree, int32_t index, int32_t direction) {
  const obj_rec& reg = tree[index];
  const bool vertical = reg.attr & kAttrRegisterVertical;
  const bool enters = vertical ? (direction == kFocusPrevious || direction == kFocusUp)
                               : (direction == kFocusNext || direction == kFocusDown);
  if (!enters) return -1;
  for (int32_t i = 0; tree[i].typ != kEnd; ++i)
    if (tree[i].refer_to_obj == reg.name && obj_is_selectable(&tree[i])) return i;
  return -1;
}

// The probe bands of UP and DOWN: horizontal extents that overlap.
bool overlaps_band(const obj_rec& cur, const obj_rec& o) {
  const int32_t left = cur.x + 3, right = cur.x + cur.width - 3;
  return o.x < right && o.x + o.width > left;
}
bool overlaps_row(const obj_rec& cur, const obj_rec& o) {
  const int32_t bottom = cur.y + 3, top = cur.y + cur.height - 3;
  return o.y < top && o.y + o.height > bottom;
}

int32_t search(obj_rec* tree, int32_t index, int32_t direction) {
  const int32_t n = count_of(tree);
  const obj_rec& cur = tree[index];
  auto selectable = [&](int32_t i) { return i != index && i > 0 && obj_is_selectable(&tree[i]); };
  switch (direction) {
    case kFocusNext:
      for (int32_t k = 1; k < n; ++k)
        if (const int32_t i = (index + k) % n; selectable(i)) return i;
      return -1;
    case kFocusPrevious:
      for (int32_t k = 1; k < n; ++k)
        if (const int32_t i = ((index - k) % n + n) % n; selectable(i)) return i;
      return -1;
    case kFocusUp:
      for (int32_t i = index - 1; i > 0; --i)
        if (selectable(i) && overlaps_band(cur, tree[i])) return i;
      return -1;
    case kFocusDown:
      for (int32_t i = index + 1; i < n; ++i)
        if (selectable(i) && overlaps_band(cur, tree[i])) return i;
      return -1;
    case kFocusRight:
    case kFocusLeft: {
      int32_t best = -1, best_distance = 10000;
      for (int32_t i = 1; i < n; ++i) {
        if (!selectable(i) || !overlaps_row(cur, tree[i])) continue;
        const obj_rec& o = tree[i];
        int32_t d;
        if (direction == kFocusRight) {
          if (o.x <= cur.x + 3) continue;
          d = o.x - (cur.x + 3);
        } else {
          const int32_t edge = cur.x + cur.width - 3;
          if (o.x + o.width >= edge) continue;
          d = edge - (o.x + o.width);
        }
        if (d < best_distance) best_distance = d, best = i;
      }
      return best;
    }
    case kFocusFirst:
      for (int32_t i = 1; i <= index && i < n; ++i)
        if (obj_is_selectable(&tree[i])) return i;
      return -1;
    case kFocusLast:
      for (int32_t i = n - 1; i > index; --i)
        if (selectable(i)) return i;
      return -1;
    default: return -1;
  }
}

// Running off the end from a page: the first selectable object above the
// current one outside its register.
int32_t leave_page(obj_rec* tree, int32_t index) {
  const int32_t reg = tree[index].refer_to_obj;
  for (int32_t i = index - 1; i > 0; --i)
    if (tree[i].refer_to_obj != reg && tree[i].name != reg && obj_is_selectable(&tree[i])) return i;
  return -1;
}

int32_t neighbour(obj_rec* tree, int32_t index, int32_t direction) {
  if (tree[index].typ == kWindow) direction = kFocusNext;
  if (tree[index].typ == kRegister)
    if (const int32_t inside = enter_register(tree, index, direction); inside >= 0) return inside;
  const bool forward = direction == kFocusNext || direction == kFocusDown;
  int32_t found = search(tree, index, direction);
  if (forward && on_register(&tree[index]) && (found < 0 || found < index)) {
    const int32_t out = leave_page(tree, index);
    if (out >= 0) found = out;
  }
  if (found >= 0 && forward && on_register(&tree[found]) && tree[found].refer_to_obj != tree[index].refer_to_obj) {
    const obj_rec* reg = owner_register(tree, &tree[found]);
    if (reg && (reg->attr & kAttrRegisterVertical)) found = int32_t(reg - tree);
  }
  return found;
}

// Hotkeys.

bool hotkey_type(int32_t typ) {
  switch (typ) {
    case kButton: case kEditText: case kSwitch: case kListBox: case kSelectBox: case kIconButton:
    case kMainMenu: case kSubMenu: case kCombo: case kSpin: return true;
    default: return false;
  }
}
bool labelled(int32_t typ) {
  return typ == kEditText || typ == kListBox || typ == kSelectBox || typ == kCombo || typ == kSpin;
}
int32_t lower(int32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
bool alnum(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The label of a field: the object to its left whose right edge is at most
// 16 px away.
obj_rec* label_of(obj_rec* tree, obj_rec* o) {
  obj_rec* label = find_adjacent_object(3, o, tree, kText);
  if (!label || o->x - (label->x + label->width) > kLabelGap) return nullptr;
  return label;
}

// The text with embedded formatting codes taken out; each unit keeps whether
// it is the 'n' of a "\n" pair.
std::u16string plain_text(const char16_t* t) {
  std::u16string out;
  if (!t) return out;
  for (size_t i = 0; t[i];) {
    if (t[i] == 0xFFFF) {
      for (size_t k = 0; k < 4 && t[i]; ++k) ++i;
      continue;
    }
    if (t[i] == 0x0004) {
      for (size_t k = 0; k < 8 && t[i]; ++k) ++i;
      continue;
    }
    if (t[i] == u'\\' && t[i + 1] == u'n') {
      out += u"\\\x01";  // the pair's n never qualifies
      i += 2;
      continue;
    }
    out += t[i++];
  }
  return out;
}

int32_t choose_hotkey(const obj_rec* o, const char16_t* text) {
  const std::u16string t = plain_text(text);
  auto qualifies = [&](char16_t c) { return alnum(c) && !is_hotkey_used(o, c); };
  bool word_start = true;
  for (char16_t c : t) {
    if (is_space_char(c)) {
      word_start = true;
      continue;
    }
    if (word_start) {
      if (!alnum(c)) break;
      if (qualifies(c)) return c;
    }
    word_start = false;
  }
  for (char16_t c : t)
    if (qualifies(c)) return c;
  return 0;
}

void assign_one(obj_rec* tree, obj_rec* o) {
  if ((o->handle & kHandleKeepsHotkey) || !hotkey_type(o->typ)) return;
  obj_rec* label = labelled(o->typ) ? label_of(tree, o) : nullptr;
  const char16_t* text = labelled(o->typ) ? (label ? get_obj_text_ptr(label) : nullptr) : get_obj_text_ptr(o);
  const int32_t c = choose_hotkey(o, text);
  o->hotkey = uint8_t(c);
  if (label) label->hotkey = uint8_t(c);
}

// Registers keep one hotkey per page in the high half of the page's entry.
bool pages_take_hotkeys(const obj_rec* o) { return o->typ == kRegister && !(o->attr & kAttrRegisterNoFocus); }

void clear_page_hotkeys(const obj_rec* reg) {
  for (int32_t i = 0, n = register_page_count(reg); i < n; ++i)
    if (state_entry* e = get_state_entry(reg, i)) *e &= 0xFFFF;
}

void assign_page_hotkeys(obj_rec* reg) {
  if (reg->handle & kHandleKeepsHotkey) return;
  for (int32_t i = 0, n = register_page_count(reg); i < n; ++i) {
    char16_t** text = get_entry_text(reg, i);
    const int32_t c = choose_hotkey(reg, text ? *text : nullptr);
    if (state_entry* e = get_state_entry(reg, i)) *e = (*e & 0xFFFF) | (c << 16);
  }
}

bool page_uses(const obj_rec* reg, int32_t want) {
  for (int32_t i = 0, n = register_page_count(reg); i < n; ++i)
    if (const int32_t c = register_page_hotkey(reg, i); c && lower(c) == want) return true;
  return false;
}

// A tree being opened starts its views without scroll bars and its menus
// without a pressed or open state.
void reset_view_state(obj_rec* o) {
  switch (o->typ) {
    case kMainMenu:
    case kSubMenu: reset_menu_state(o); return;
    case kList:
      if (o->design == kDesignListKept) return;
      [[fallthrough]];
    case kGraphicBox:
    case kInputBox:
      if (o->attr & kAttrBitmap) return;
      o->elements = int16_t(o->elements & ~kElementScrollBars);
      if (o->design != kDesignViewKept) o->design = kDesignViewReset;
      return;
    default: return;
  }
}

}  // namespace

bool obj_is_selectable(const obj_rec* obj) {
  if (!obj) return false;
  if (const int32_t cached = cached_selectable(obj); cached >= 0) return cached != 0;
  if (!focusable_type(obj->typ)) return false;
  if (!(obj->handle & kHandleEnabled) && obj->elements == 0) return false;
  if (obj->handle & kHandleRefusesFocus) return false;
  if (obj->typ == kRegister && (obj->attr & kAttrRegisterNoFocus)) return false;
  if (obj_is_visible(obj)) return true;
  if (!test_state_flag(kFlagNeighbourSearch) || !on_register(obj)) return false;
  obj_rec* self = const_cast<obj_rec*>(obj);
  const obj_rec* reg = owner_register(tree_head(self), obj);
  return reg && (reg->handle & kHandleScrollsPage) && (reg->h_length || reg->v_length);
}

bool obj_takes_navigation(const obj_rec* obj, int32_t key) {
  if (!obj) return false;
  if (obj->handle & kHandleAllKeys) return true;
  return (obj->handle & kHandleNavigation) && (is_pointer_key(key) || is_shift_navigation(key));
}

obj_rec* find_focus_candidate(obj_rec* first) {
  if (!first) return nullptr;
  obj_rec *list = nullptr, *any = nullptr;
  for (obj_rec* o = first; o->typ != kEnd; ++o) {
    if (o->typ == kWindow || !obj_is_visible(o)) continue;
    if (o->handle & kHandleInitialFocus) return o;
    if (!obj_is_selectable(o)) continue;
    if (is_field(o)) return o;
    if (!list && (o->typ == kList || o->typ == kInputBox)) list = o;
    if (!any) any = o;
  }
  return list ? list : any;
}

obj_rec* find_initial_focus(obj_rec* tree) {
  if (!tree) return nullptr;
  auto first = [&](auto pred) -> obj_rec* {
    for (obj_rec* o = tree + 1; o->typ != kEnd; ++o)
      if (obj_is_selectable(o) && pred(o)) return o;
    return nullptr;
  };
  if (obj_rec* o = first([](const obj_rec* o) { return (o->handle & kHandleInitialFocus) != 0; })) return o;
  if (obj_rec* o = first([](const obj_rec* o) {
        switch (o->typ) {
          case kEditText: case kSwitch: case kList: case kInputBox: case kCombo: case kRegister: return true;
          default: return false;
        }
      }))
    return o;
  if (obj_rec* o = first([](const obj_rec* o) { return (o->handle & (kHandleChosenDefault | kHandleDefaultButton)) != 0; }))
    return o;
  return first([](const obj_rec*) { return true; });
}

obj_rec* prepare_tree_focus(obj_rec* tree) {
  if (!tree) return nullptr;
  obj_rec* candidate = nullptr;
  // A tree in an editing mode keeps its stored focus index.
  const bool keep_index = tree->event_mode != 0 || test_state_flag(kFlagKeepFocusIndex);
  for (obj_rec* o = tree + 1; o->typ != kEnd; ++o) {
    if (is_field(o)) o->stat |= kStatSelectAll;
    reset_view_state(o);
    if (!(o->handle & kHandleInitialFocus) || !obj_is_selectable(o)) continue;
    if (o->typ == kEditText) {
      candidate = o;
      if (!keep_index) tree->h_step = -1;
    } else if (!candidate) {
      candidate = o;
    }
  }
  if (!candidate) candidate = find_initial_focus(tree);
  if (!candidate) {
    assign_hotkeys(tree);
    return nullptr;
  }
  candidate->handle |= kHandleInitialFocus;
  bool has_default = false;
  for (obj_rec* o = tree; o->typ != kEnd; ++o) has_default |= (o->handle & kHandleDefaultButton) != 0;
  if (!has_default && obj_type_no_input(candidate)) candidate->handle |= kHandleChosenDefault;
  assign_hotkeys(tree);
  return candidate;
}

int32_t find_neighbour_obj(obj_rec* tree, int32_t index, int32_t direction) {
  if (!tree || index < 0 || index >= count_of(tree)) return -1;
  set_state_flag(kFlagNeighbourSearch);
  const int32_t found = neighbour(tree, index, direction);
  clear_state_flag(kFlagNeighbourSearch);
  if (found < 0 || tree[found].typ == kWindow || tree[found].typ == kEnd) return -1;
  if (tree[found].typ == kEditText || tree[found].typ == kCombo) tree[found].stat |= kStatSelectAll;
  return found;
}

int32_t is_hotkey_used(const obj_rec* obj, int32_t ch) {
  obj_rec* tree = tree_head(const_cast<obj_rec*>(obj));
  if (!tree) return 0;
  const int32_t want = lower(ch);
  for (const obj_rec* o = tree + 1; o->typ != kEnd; ++o) {
    if ((o == obj && o->typ != kRegister) || o->typ == kText) continue;
    if (obj->typ == kSubMenu && (o->typ != kSubMenu || o->group != obj->group)) continue;
    if (obj->typ == kMainMenu && o->typ != kMainMenu) continue;
    if (obj->typ != kSubMenu && o->typ == kSubMenu) continue;
    if (o->refer_to_obj == obj->refer_to_obj && on_register(o) && o->refer_to_nr != obj->refer_to_nr) continue;
    if (o->typ == kRegister && page_uses(o, want)) return 1;
    if (o != obj && o->hotkey && lower(o->hotkey) == want) return 1;
  }
  return 0;
}

int32_t assign_hotkeys(obj_rec* any) {
  obj_rec* tree = any ? tree_head(any) : nullptr;
  if (!tree) return 0;
  const bool none = tree->handle & kHandleNoHotkeys;
  for (obj_rec* o = tree + 1; o->typ != kEnd; ++o) {
    const bool kind = hotkey_type(o->typ) || pages_take_hotkeys(o);
    if ((!kind && !none) || (o->handle & kHandleKeepsHotkey)) continue;
    o->hotkey = 0;
    if (o->typ == kRegister) clear_page_hotkeys(o);
  }
  if (none) return 0;
  for (obj_rec* o = tree + 1; o->typ != kEnd; ++o)
    if (o->typ == kMainMenu || o->typ == kSubMenu) assign_one(tree, o);
  for (obj_rec* o = tree + 1; o->typ != kEnd; ++o)
    if (pages_take_hotkeys(o)) assign_page_hotkeys(o);
  for (obj_rec* o = tree + 1; o->typ != kEnd; ++o)
    if (o->typ != kMainMenu && o->typ != kSubMenu && !on_register(o)) assign_one(tree, o);
  for (obj_rec* o = tree + 1; o->typ != kEnd; ++o)
    if (o->typ != kMainMenu && o->typ != kSubMenu && on_register(o)) assign_one(tree, o);
  return 0;
}

obj_rec* find_default_button(obj_rec* any) {
  obj_rec* tree = any ? tree_head(any) : nullptr;
  if (!tree) return nullptr;
  for (obj_rec* o = tree + 1; o->typ != kEnd; ++o)
    if ((o->handle & (kHandleChosenDefault | kHandleDefaultButton)) && obj_type_no_input(o)) return o;
  return nullptr;
}

namespace {

// The number of the leading run of '+', '-' and digits at `*t` (as atol
// reads such a run: signs only before the digits), clamped to 32 bits;
// `*t` moves past the run.
int32_t leading_number(const char16_t** t) {
  const char16_t* p = *t;
  const char16_t* end = p;
  while (*end == u'+' || *end == u'-' || (*end >= u'0' && *end <= u'9')) ++end;
  *t = end;
  bool negative = false;
  if (p < end && (*p == u'+' || *p == u'-')) negative = *p++ == u'-';
  int64_t v = 0;
  for (; p < end && *p >= u'0' && *p <= u'9'; ++p) v = std::min<int64_t>(v * 10 + (*p - u'0'), int64_t(1) << 31);
  if (negative) v = -v;
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t read_obj_text_point(const obj_rec* obj) {
  const char16_t* t = obj ? get_obj_text_ptr(obj) : nullptr;
  if (!t) t = u"";
  const int32_t first = leading_number(&t);
  int32_t second = 0;
  if (*t == u',' || *t == u'.') {
    ++t;
    second = leading_number(&t);
  }
  EventPosition& p = event_position();
  p.x1 = first, p.y1 = second;
  return first;
}

int32_t register_page_count(const obj_rec* reg) {
  const RscGlobals& g = rsc();
  if (!reg || reg->structur < 0 || reg->structur >= g.state_desc_count || !g.state_descs) return 0;
  return std::max<int32_t>(0, g.state_descs[reg->structur].count);
}

int32_t register_page_hotkey(const obj_rec* reg, int32_t page) {
  if (page < 0 || page >= register_page_count(reg)) return 0;
  const state_entry* e = get_state_entry(reg, page);
  return e ? (uint32_t(*e) >> 16) & 0xFFFF : 0;
}

int32_t tab_page_enabled(const obj_rec* reg, int32_t page) {
  if (!reg || (reg->attr & kAttrRegisterNoFocus)) return 0;
  const state_entry* e = get_state_entry(reg, page);
  return e && !(*e & 0x3000) ? 1 : 0;
}

window_rec* find_focus_window() {
  const platform::Display* d = screen_state().display.get();
  const int32_t focus = d ? int32_t(d->focus()) : 0;
  auto& stack = window_stack();
  window_rec* found = nullptr;
  for (size_t i = stack.size(); i-- > 0;) {
    window_rec& w = stack[i];
    const bool has = !found && focus && w.window == focus && w.tree && _qe_addr_check(intptr_t(w.tree));
    w.focus_state = has ? 1 : 0;
    if (has) found = &w;
  }
  if (found && found->task >= 0) task_last_focus(found->task) = found->window;
  return found;
}

int32_t set_switch_state(obj_rec* obj, int32_t state) {
  RscGlobals& g = rsc();
  if (!obj || obj->structur < 0 || obj->structur >= g.state_desc_count || !g.state_descs) return 0;
  state_desc& d = g.state_descs[obj->structur];
  // Under the third and touch procedures, with the left button held or for
  // the current state, selecting the current state again changes nothing.
  const bool strict = pointer_mode() != kPointerMouse || (pointer_button_word() & 1) || state == -1;
  if (state == -1) state = d.current;
  int32_t result = 0;
  if (!(strict && (state & 0xFFF) == (d.current & 0xFFF))) {
    d.current = int16_t(state);
    (void)httpd_msg(reinterpret_cast<intptr_t>(obj), 18, 0);
    set_state_flag(kFlagSwitchDrawing);
    switch_drawing_state = 1;
    redraw_obj(obj);
    switch_drawing_state = 0;
    clear_state_flag(kFlagSwitchDrawing);
    result = 1;
  }
  obj_rec* head = tree_head(obj);
  post_task_event(current_task(), head ? head->name : -1, obj->name, pointer_state().last_code, -1, -1, -1, -1, -1,
                  state, -1);
  pointer_state().last_code = 0;
  return result;
}

}  // namespace qe
