// Commands 19, 98, 42, 46, 104 and 83: selection bits, tab stops, single
// table cells, the list's information words and line distances.
#include <algorithm>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/core/window_stack.h"
#include "server/forms/focus.h"
#include "server/objects/lists/list_common.h"
#include "server/objects/lists/lists.h"
#include "server/text/lists/cell_editor.h"
#include "server/objects/object_drawing.h"
#include "server/objects/set_handlers.h"
#include "server/objects/trees.h"

namespace qe {
namespace {

constexpr int32_t kErrMarkType = 0x10166502, kErrMarkValue = 0x10166a1a, kErrMarkLine = 0x1016800b;
constexpr int32_t kErrMarksType = 0x101bf602, kErrMarksCount = 0x101bfb1b;
constexpr int32_t kErrTabsMissing = 0x101a8a01, kErrTabPosition = 0x101a910c;
constexpr int32_t kErrCell = 0x101ac70a;
constexpr int32_t kErrDistanceType = 0x101ef102;
constexpr uint32_t kHandleTabs = 0x10000, kHandleTabsFlag = 0x20000;
constexpr int16_t kElementsTabBit = 0x8;

ltext_rec* elements_of(obj_rec* o) {
  int32_t n = 0;
  ltext_rec* t = ltext_table(&n);
  return o && o->typ == QE_I_BOX && t && o->structur >= 0 && o->structur < n ? &t[o->structur] : nullptr;
}

// The selection bits of a list or element object and their line count; the
// bits of an element object are made on first use.
uint8_t* marks_of(obj_rec* o, int32_t* count) {
  *count = 0;
  if (list_rec* l = list_of(o)) {
    *count = l->lines ? l->line_count : 0;
    if (!l->marks) l->marks = static_cast<uint8_t*>(qe_alloc(*count / 8 + 1));
    return l->marks;
  }
  if (ltext_rec* t = elements_of(o)) {
    *count = t->lines ? t->line_count : 0;
    if (!t->marks) t->marks = static_cast<uint8_t*>(qe_alloc(*count / 8 + 1));
    return t->marks;
  }
  return nullptr;
}

bool marks_type(const obj_rec* o) { return o->typ == QE_L_BOX || o->typ == QE_I_BOX; }

}  // namespace

int32_t set_marke(obj_rec* o, int32_t line, int32_t on) {
  int32_t count = 0;
  uint8_t* marks = marks_of(o, &count);
  if (!marks || line < 0 || line >= count) {
    error_word = kErrMarkLine;
    return on;
  }
  put_mark(marks, line, on != 0);
  if (window_rec* w = find_window_of_obj(o)) set_object_focus(w, o->name, line, on);
  return on;
}

namespace handlers {

// (tree, object, line, on)
int32_t set_marke(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  if (!marks_type(o)) return fail(kErrMarkType);
  if (c.arg[3] != 0 && c.arg[3] != 1) return fail(kErrMarkValue);
  return qe::set_marke(o, c.arg[2], c.arg[3]);
}

// (tree, object, bits, byte offset, byte count)
int32_t set_lmarken(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  if (!marks_type(o)) return fail(kErrMarksType);
  if (c.arg[4] <= 0) return fail(kErrMarksCount);
  int32_t count = 0;
  uint8_t* marks = marks_of(o, &count);
  const int32_t size = count / 8 + 1, offset = c.arg[3];
  if (!marks || offset < 0 || offset >= size) return size;
  const int32_t n = std::min(c.arg[4], size - offset);
  const auto* bits = static_cast<const uint8_t*>(c.resolve(c.arg[2], size_t(n)));
  if (!bits) return fail_request(kWrongAddress, __LINE__);
  if (find_window_of_obj(o) && !(o->attr & kAttrInvisible)) {
    for (int32_t line = offset * 8; line < std::min(count, (offset + n) * 8); ++line) {
      const bool on = mark_of(bits - offset, line);
      if (on != mark_of(marks, line)) (void)qe::set_marke(o, line, on);
    }
  }
  std::memcpy(marks + offset, bits, size_t(n));
  return size;
}

// (tree, object, flag, count, positions)
int32_t set_tabs(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  list_rec* l = list_of(o);
  if (!l) return fail(kErrWrongType);
  const int32_t count = std::max(c.arg[3], 0);
  const int32_t* given = nullptr;
  if (count > 0) {
    if (c.arg[4] == 0) return fail(kErrTabsMissing);
    given = static_cast<const int32_t*>(c.resolve(c.arg[4], size_t(count) * 4));
    if (!given) return fail_request(kWrongAddress, __LINE__);
  }
  // All positions are checked before the list changes.
  for (int32_t i = 0; i < count; ++i)
    if (given[i] != -1 && (given[i] < 0 || given[i] > 0xffff)) return fail(kErrTabPosition);
  int32_t* tabs = nullptr;
  if (count > 0) {
    tabs = static_cast<int32_t*>(qe_alloc(long(count) * 4));
    if (!tabs) return note_no_memory(long(count) * 4), -1;
    std::memcpy(tabs, given, size_t(count) * 4);
  }
  checked_free(l->tabs);
  if (count != l->tab_count)
    for (int k = 0; k < 4; ++k) {
      checked_free(cell_table(*l, k));
      cell_table(*l, k) = nullptr;
    }
  o->elements = int16_t(o->elements & ~kElementsTabBit);
  o->handle &= ~(kHandleTabs | kHandleTabsFlag);
  l->tabs = tabs;
  l->tab_count = count;
  if (count > 0) {
    o->handle |= kHandleTabs | (c.arg[2] ? kHandleTabsFlag : 0);
    if (!obj_hidden(o)) (void)redraw_obj(o);
  }
  return c.arg[3];
}

// (tree, object, row, column, text, four cell values, second text, third text)
int32_t set_tab_element(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  list_rec* l = list_of(o);
  if (!l) return fail(kErrWrongType);
  const int32_t row = c.arg[2], column = c.arg[3];
  // A column outside the columns would reach into the next row's cells.
  if (row < 0 || row >= l->line_count || !l->lines || l->tab_count <= 0 || column < 0 || column >= l->tab_count)
    return fail(kErrCell);
  std::u16string text;
  if (c.arg[4] != -1 && client_wide(c, c.arg[4], &text)) replace_tab_field(o, row, column, text.c_str());
  for (int k = 0; k < 2; ++k) {
    char16_t** table = row_texts(*l, k);
    if (c.arg[9 + k] == -1 || !table || row >= row_text_count(*l, k)) continue;
    if (client_wide(c, c.arg[9 + k], &text)) table[row] = replace_tab_field(table[row], column, text.c_str());
  }
  const size_t cell = size_t(row) * size_t(l->tab_count) + size_t(column);
  for (int k = 0; k < 4; ++k) {
    const int32_t v = c.arg[5 + k];
    int32_t* cells = cell_table(*l, k);
    if (v == -1 || !cells) continue;
    if (k == 2 && cells[cell] != v && l->edit_tree) end_cell_edit(o);
    cells[cell] = v;
  }
  if (!obj_hidden(o)) (void)redraw_obj(o, row, 1);
  return 1;
}

// (tree, object, three values)
int32_t set_linfo_obj(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  list_rec* l = list_of(o);
  if (!l) return fail(kErrWrongType);
  auto word = [](int32_t v) { return v == -1 ? 0 : v; };
  l->info[1] = word(c.arg[2]);
  l->info[2] = word(c.arg[3]);
  l->info[0] = word(c.arg[4]);
  return 0;
}

// (tree, object, first, second): -1 keeps a word.
int32_t set_line_distance(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  int32_t* words = nullptr;
  int32_t count = 0;
  int32_t first = c.arg[2], second = c.arg[3];
  if (list_rec* l = list_of(o)) {
    words = l->line_distance;
    count = l->lines ? l->line_count : 0;
  } else if (ltext_rec* t = elements_of(o)) {
    words = t->line_distance;
    count = t->lines ? t->line_count : 0;
    std::swap(first, second);  // element objects keep them the other way round
  } else {
    return fail(kErrDistanceType);
  }
  if (first != -1) words[0] = first;
  if (second != -1) words[1] = second;
  if (count > 0 && !obj_hidden(o)) (void)redraw_obj(o);
  return 0;
}

}  // namespace handlers
}  // namespace qe
