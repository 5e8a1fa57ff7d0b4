// One key on a text list: moves of the current line, column or cell, pages,
// Shift ranges, the edits of an editable list and its clipboard keys.
#include "server/text/lists/list_keys.h"

#include <algorithm>
#include <cstring>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/objects/set_handlers.h"
#include "server/render/object_redraw.h"
#include "server/text/lists/cell_editor.h"
#include "server/text/lists/list_caret.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/list_texts.h"
#include "server/text/lists/tree_views.h"
#include "server/text/scripts.h"

namespace qe {
namespace {

constexpr int32_t kKeyLeft = 0x800008, kKeyRight = 0x80000c, kKeyUp = 0x80000b, kKeyDown = 0x800016;
constexpr int32_t kKeyPageUp = 0x800089, kKeyPageDown = 0x8000b3, kKeyHome = 0x800001, kKeyEnd = 0x800002;
constexpr int32_t kKeyTab = 9, kKeyBacktab = 29, kKeyBackspace = 8, kKeyReturn = 13, kKeyInsert = 28;
constexpr int32_t kKeyDelete = 127, kKeySpace = 32;
constexpr int32_t kAlt = 0x10000, kCtrl = 0x20000, kShift = 0x40000, kModifiers = kAlt | kCtrl | kShift;
constexpr int32_t kFunctionKey = 0x400000;
constexpr uint32_t kHandleReadOnly = 0x100, kHandleNoClipboard = 0x4000000;
constexpr int32_t kLinkedFollows = int32_t(0x80000000u);
constexpr uint32_t kForceShift = 2u << 24;
// Change kinds of list texts.
constexpr int32_t kDeleteRange = 4, kSelectStart = 6, kSelectEnd = 7, kDeleteChar = 8, kInsert = 9;
constexpr int32_t kInsertMode = 14, kCopy = 22, kPaste = 23;

struct Keys {
  obj_rec* o;
  list_rec* l;
  QeRect area;
  list_column* layout;
  int32_t rows, cols;
  bool table;
  bool read_only() const { return (o->handle & kHandleReadOnly) != 0; }
};

bool is_navigation(int32_t k) {
  switch (k) {
    case kKeyHome: case kKeyEnd: case kKeyLeft: case kKeyUp: case kKeyRight: case kKeyDown:
    case kKeyPageUp: case kKeyPageDown: return true;
    default: return false;
  }
}

// Function keys keep their modifiers so that a client can tell Ctrl+F3 from F3.
int32_t reported(int32_t key) {
  const int32_t plain = key & ~kModifiers;
  if (plain == 0) return key;  // a modifier alone stays itself: 0 would read as taken
  if ((plain & ~0xf) == kFunctionKey && (plain & 0xf) >= 1) return key;
  return plain;
}

const char16_t* line_text(const Keys& k, int32_t n) {
  const char16_t* t = list_get_line(k.o, n);
  return t ? t : u"";
}

// cur_col counts characters; the clusters are found in units.
void move_left(Keys& k) {
  if (k.l->cur_col > 0) {
    const char16_t* t = line_text(k, k.l->current);
    const int32_t at = text_char_offset(t, k.l->cur_col);
    k.l->cur_col = text_char_count(t, cluster_start(t, std::max(at - 1, 0)));
  } else if (k.l->current > 0) {
    --k.l->current;
    k.l->cur_col = text_char_count(line_text(k, k.l->current));
  }
}

void move_right(Keys& k) {
  const char16_t* t = line_text(k, k.l->current);
  if (k.l->cur_col < text_char_count(t)) {
    const int32_t at = text_char_offset(t, k.l->cur_col);
    const int32_t n = std::max(cluster_length(t + at, nullptr), 1);
    k.l->cur_col = text_char_count(t, at + n);
  } else if (k.l->current + 1 < k.l->line_count) {
    ++k.l->current;
    k.l->cur_col = 0;
  }
}

// To another line at the same display column.
void move_to_line(Keys& k, int32_t line) {
  const int32_t column = list_cursor_column(k.o, nullptr);
  k.l->current = line;
  if (k.o->event_mode != 3 || k.table) return;
  const char16_t* t = line_text(k, line);
  const int32_t tabs = k.o->position > 1 ? k.o->position : 8;
  const int32_t units = text_column_to_index(t, column, -1, tabs);
  k.l->cur_col = std::min(text_char_count(t, std::max(units, 0)), text_char_count(t));
}

void page(Keys& k, int32_t dir, int32_t step) {
  const int32_t last = k.l->line_count - 1, from = k.l->current;
  const int32_t to = std::clamp(from + dir * step, 0, std::max(last, 0));
  const bool left_page = to < k.o->v_pos || to >= k.o->v_pos + k.rows;
  if (dir > 0 && k.o->v_pos + step <= last && (k.o->event_mode == 0 || left_page)) k.o->v_pos = int16_t(k.o->v_pos + step);
  if (dir < 0) k.o->v_pos = int16_t(left_page ? std::min(std::max(k.o->v_pos - step, 0), to) : std::max(to - 1, 0));
  if (to >= k.o->v_pos + k.rows) k.o->v_pos = int16_t(std::max(to - k.rows + 1, 0));
  if (to < k.o->v_pos) k.o->v_pos = int16_t(to);
  move_to_line(k, to);
}

// Before a move, a current line out of sight comes back into view.
void bring_into_view(Keys& k, int32_t key) {
  const int32_t cur = k.l->current, rows = std::max(k.rows, 1);
  int32_t top = k.o->v_pos;
  if (cur < top) top = key == kKeyUp ? cur - 1 : key == kKeyDown ? cur : top;
  else if (cur >= top + rows) top = key == kKeyDown ? cur - rows + 3 : key == kKeyUp ? cur - rows + 2 : top;
  top = std::max(top, 0);
  if (top == k.o->v_pos) return;
  k.o->v_pos = int16_t(top);
  (void)redraw_obj(k.o);
}

// Tables keep the current cell in view.
void keep_cell_visible(Keys& k) {
  int32_t top = k.o->v_pos;
  const int32_t last_row = std::max(k.rows - 2, 0);
  if (k.l->current < top) top = k.l->current;
  else if (k.l->current > top + last_row) top = k.l->current - last_row;
  int32_t h_pos = k.o->h_pos;
  int32_t width = 0;
  const int32_t x = list_column_x(k.o, k.area, k.l->cur_col, &width);
  if (x >= 0 && x + width > k.area.w) h_pos += (x + width - k.area.w + list_x_width(k.o) - 1) / list_x_width(k.o);
  if (top == k.o->v_pos && h_pos == k.o->h_pos) return;
  k.o->v_pos = int16_t(top), k.o->h_pos = int16_t(h_pos);
  (void)redraw_obj(k.o);
}

bool has_range(const list_rec* l) { return !ltext_range(l).empty(); }

int32_t clipboard_key(Keys& k, int32_t key) {
  const bool copy = key == 3 || key == (kCtrl | kKeyInsert);
  const bool cut = key == 24 || key == (kShift | kKeyDelete);
  // Ctrl+V pastes, as Shift+INSERT does.
  const bool paste = key == 22 || key == (kShift | kKeyInsert);
  if (!copy && !cut && !paste) return -1;
  if (copy || cut) (void)change_ltext(k.o, kCopy, -1, -1, nullptr);
  if (k.read_only()) return reported(key);
  if (cut || paste) (void)change_ltext(k.o, kDeleteRange, -1, -1, nullptr);
  if (paste) (void)change_ltext(k.o, kPaste, -1, -1, nullptr);
  return reported(key);
}

// The edits of an editable plain list; the key is reported afterwards.
int32_t edit_key(Keys& k, int32_t key, bool range_gone) {
  const bool ro = k.read_only();
  list_rec* l = k.l;
  if (key == kKeyInsert) {
    if (!ro) (void)change_ltext(k.o, kInsertMode, -1, -1, l->insert_mode ? u"0" : u"1");
  } else if (key == kKeyBackspace || key == kKeyDelete) {
    // A read-only list never loses characters, whatever stands before its first field.
    if (ro || range_gone) return key;
    if (key == kKeyDelete) {
      (void)change_ltext(k.o, kDeleteChar, -1, -1, nullptr);
    } else if (l->cur_col > 0 || l->current > 0) {
      move_left(k);
      (void)change_ltext(k.o, kDeleteChar, -1, -1, nullptr);
    }
  } else if (key == kKeyReturn) {
    if (ro) return key;
    const int32_t mode = l->insert_mode;
    const uint32_t focus = k.o->handle & 0x400;
    l->insert_mode = 1, k.o->handle &= ~0x400u;
    (void)change_ltext(k.o, kInsert, -1, -1, u"\n");
    l->insert_mode = mode, k.o->handle |= focus;
  } else if (key == kKeyTab || (key >= kKeySpace && key <= 0xffff && key != kKeyDelete)) {
    if (ro) return key;
    const char16_t text[2] = {char16_t(key), 0};
    (void)change_ltext(k.o, kInsert, -1, -1, text);
    if (l->marks) bitset_put(l->marks, l->current, 1);
  }
  return key;
}

// The move of a navigation key; false when it found no target.
bool navigate(Keys& k, int32_t key) {
  list_rec* l = k.l;
  const int32_t last = l->line_count - 1;
  const int32_t step = std::max(k.table ? k.rows : std::max(k.rows, 1), 1);
  if (k.table && k.o->event_mode == 3) {
    int32_t c = l->cur_col, n = l->current;
    const int32_t r = list_cell_navigate(k.o, key, &c, &n);
    if (r < 0 && key == kKeyLeft) c = 0, n = l->current;
    else if (r <= 0) return false;
    l->cur_col = c, l->current = n;
    if (key == kKeyPageUp || key == kKeyPageDown) page(k, key == kKeyPageUp ? -1 : 1, step);
    keep_cell_visible(k);
    return true;
  }
  switch (key) {
    case kKeyUp:
      if (l->current <= 0) return false;
      move_to_line(k, l->current - 1);
      if (l->current < k.o->v_pos) k.o->v_pos = int16_t(l->current), (void)redraw_obj(k.o);
      return true;
    case kKeyDown:
      if (l->current >= last) return false;
      move_to_line(k, l->current + 1);
      if (l->current > k.o->v_pos + std::max(k.rows - 2, 0))
        k.o->v_pos = int16_t(l->current - std::max(k.rows - 2, 0)), (void)redraw_obj(k.o);
      return true;
    case kKeyPageUp: case kKeyPageDown: {
      const int16_t top = k.o->v_pos;
      page(k, key == kKeyPageUp ? -1 : 1, step);
      if (top != k.o->v_pos) (void)redraw_obj(k.o);
      return true;
    }
    case kKeyLeft: case kKeyRight: case kKeyHome: case kKeyEnd:
      if (k.o->event_mode != 3) return false;
      if (key == kKeyLeft) move_left(k);
      else if (key == kKeyRight) move_right(k);
      else l->cur_col = key == kKeyHome ? 0 : text_char_count(line_text(k, l->current));
      return true;
    default: return false;
  }
}

bool ensure_marks(list_rec* l) {
  if (l->marks) return true;
  const long size = long(l->line_count / 8 + 1);
  // A failure is reported by the heap helper; the key then acts without marks.
  l->marks = static_cast<uint8_t*>(mem_alloc(size));
  return l->marks != nullptr;
}

// Steps 1 to 3: what a mode and list kind let through; -1 goes on.
int32_t filter(Keys& k, int32_t& key) {
  const int32_t mode = k.o->event_mode, plain = key & ~kModifiers;
  if (mode == 2) {
    key &= ~kCtrl;
    const int32_t base = key & ~kShift;
    if (base != kKeyUp && base != kKeyDown && base != kKeyPageUp && base != kKeyPageDown) return reported(key);
    return -1;
  }
  if (mode == 3 && k.table && list_cell_is_edited(k.o, k.l->cur_col, k.l->current)) {
    if (plain == kKeyTab || plain == kKeyBacktab || plain == kKeyUp || plain == kKeyDown || plain == kKeyPageUp ||
        plain == kKeyPageDown)
      return -1;
    // The editor is made when its row is drawn.
    if (!cell_editor_field(k.o)) (void)list_redraw_line(k.o, k.area, k.l->current, k.rows, kRowSelected);
    key = cell_edit_commit(k.o, key);
    if (key != kKeyLeft && key != kKeyRight) return reported(key);
    return -1;
  }
  if (mode == 3 && !(k.o->handle & kHandleNoClipboard)) {
    const int32_t r = k.table ? -1 : clipboard_key(k, key);
    if (r >= 0) return r;
  }
  if (k.table && mode == 3) {
    if (plain != kKeyLeft && plain != kKeyRight && plain != kKeyUp && plain != kKeyDown && plain != kKeyPageUp &&
        plain != kKeyPageDown)
      return reported(key);
    return -1;
  }
  if (key == kShift || key == (kShift | kKeyInsert) || (key & kCtrl)) return reported(key);
  return -1;
}

void show_position(Keys& k, int32_t state) {
  (void)list_place_caret(k.area, k.o, k.layout, state, k.rows, k.cols);
}

int32_t act(Keys& k, int32_t key) {
  list_rec* l = k.l;
  const int32_t mode = k.o->event_mode, base = key & ~kModifiers;
  ListShiftRange& shift = list_shift_range();
  const bool extending = (key & kShift) && mode >= 2 && is_navigation(base);
  if (!(key & kShift) || shift.list != k.o) shift = {};
  if (key & kModifiers) {
    if (!extending) return reported(key);
    if (!shift.list) {
      shift = {k.o, l->current, list_cursor_column(k.o, nullptr)};
      if (mode == 2 && l->marks) list_clear_marks(k.o, k.area, k.o->v_pos, list_reported_line(l, l->current));
      if (mode == 3 && !k.table) ltext_select(k.o, l->current, l->cur_col, l->current, l->cur_col);
    }
  }
  bool range_gone = false;
  if (mode == 3 && !k.table && !shift.list && has_range(l)) {
    if (base > 0xffff) {
      (void)change_ltext(k.o, kSelectEnd, -1, -1, nullptr);
      (void)change_ltext(k.o, kSelectStart, -1, -1, nullptr);
    } else if (!k.read_only()) {
      range_gone = change_ltext(k.o, kDeleteRange, -1, -1, nullptr) > 0;
    }
  }
  if (base == kKeyUp || base == kKeyDown) bring_into_view(k, base);
  const bool editable = mode == 3 && !k.table;
  if (is_navigation(base) || editable) show_position(k, 0);
  if (!is_navigation(base)) {
    int32_t r = base;
    if (editable) r = edit_key(k, base, range_gone);
    else if (base == kKeySpace && mode == 1 && l->tree_view) (void)list_toggle_node(k.o, k.area, k.layout, l->current, -1);
    if (editable) show_position(k, 1);
    return r;
  }
  if (k.table && mode == 3) {
    int32_t c = l->cur_col, n = l->current;
    if (list_cell_navigate(k.o, base, &c, &n) < 0 && base != kKeyLeft) return 0;
    end_cell_edit(k.o);
  }
  const int32_t line = l->current, col = l->cur_col;
  const int16_t top = k.o->v_pos;
  if (!navigate(k, base)) {
    l->current = line, l->cur_col = col;
    if (top != k.o->v_pos) k.o->v_pos = top, (void)redraw_obj(k.o);
  }
  if (mode == 2 && !shift.list && l->marks) {
    list_clear_marks(k.o, k.area, k.o->v_pos, l->current);
    bitset_put(l->marks, l->current, 1);
  }
  const int32_t state = mode == 2 ? (list_line_selected(k.o, l->current) ? kRowSelected : 0) | kRowPressed : 1;
  show_position(k, state);
  if (mode == 1 && (l->linked_obj & kLinkedFollows))
    if (obj_rec* linked = find_obj(tree_head(k.o)->name, l->linked_obj & 0xffff)) (void)set_pos(linked, l->current);
  if (shift.list)
    (void)list_select_range(k.o, k.area, l->current, list_cursor_column(k.o, nullptr), kForceShift | 1, k.rows,
                            shift.line, shift.column);
  return 0;
}

}  // namespace

ListShiftRange& list_shift_range() {
  static ListShiftRange range;
  return range;
}

int32_t list_key_input(obj_rec* o, int32_t key) {
  list_rec* l = text_list_of(o);
  if (!l) return reported(key);
  if (o->event_mode == 2) (void)ensure_marks(l);
  Keys k{o, l, list_work_area(o), nullptr, 0, 0, l->tab_count > 1};
  const ListDrawing drawing(o, true);
  k.rows = std::max(list_visible_rows(o, k.area, false), 1);
  k.cols = k.area.w / list_x_width(o) - 2;
  int32_t r = filter(k, key);
  if (r >= 0) return r;
  if (l->line_count <= 0) return reported(key);
  k.layout = list_column_layout(o, k.area);
  r = act(k, key);
  checked_free(k.layout);
  return r;
}

}  // namespace qe
