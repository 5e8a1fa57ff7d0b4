// Keys on a text list: moving the current line, column or cell, paging,
// Shift ranges, editing the lines of an editable list, the clipboard keys,
// and the navigation between the cells of an editable table.
#pragma once
#include <cstdint>
#include <string>

#include "server/objects/lookup.h"
#include "server/objects/object.h"

namespace qe {

// The effect of one key on a list: 0 when it was consumed, else the key to
// report (F1..F15 keep their modifier bits, every other key loses them).
int32_t list_key_input(obj_rec* list, int32_t key);

// A running Shift range of a list: its anchor line and display column.
struct ListShiftRange {
  const obj_rec* list = nullptr;
  int32_t line = -1, column = -1;
};
ListShiftRange& list_shift_range();

// Whether a cell may become the current one of a table.
bool list_cell_focusable(const obj_rec* list, int32_t column, int32_t line);
// Whether the cell is the current one of a mode 3 table and edited in place.
bool list_cell_is_edited(const obj_rec* list, int32_t column, int32_t line);
// Moves (column, line) by a navigation key to the next cell that qualifies:
// 1 moved, -1 none (unchanged), 0 when the list is no table in mode 3.
int32_t list_cell_navigate(obj_rec* list, int32_t key, int32_t* column, int32_t* line);
// Field n of a TAB-separated text (escapes are skipped while counting TABs),
// or 100 fill characters without a text.
std::u16string tab_field_copy(const char16_t* text, int32_t n, char16_t fill);
// Where the cell editor draws from: the work area's left edge moved by the
// horizontal scroll, and its top edge.
struct CellOrigin {
  int32_t x, y;
};
CellOrigin cell_editor_origin(const obj_rec* list, const QeRect& area);

}  // namespace qe
