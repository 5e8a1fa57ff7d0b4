// The data side of text lists: line access, selection bits, the column
// geometry of tables, rows under a point, the scroll range and clusters.
#pragma once
#include <cstdint>
#include <vector>

#include "library/qe_types.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"

namespace qe {

// The list record of a text list, null for other objects or a bad index.
list_rec* text_list_of(const obj_rec* object);

// Line n, null when the list has no lines or n is outside them.
const char16_t* list_get_line(const obj_rec* object, int32_t n);
int32_t list_line_length(const obj_rec* object, int32_t n);
// The other record's line of a tree list; n itself without a map, -1 when a
// map exists and n lies outside the lines.
int32_t list_map_index(const list_rec* list, int32_t n);
// Modes 2 and 3 with marks: the line's bit; else mode 1's current line.
bool list_line_selected(const obj_rec* object, int32_t n);

// Bit n of a selection bit set; the caller keeps n inside the set.
void bitset_put(uint8_t* marks, int32_t n, int32_t on);
// Bit `line` of a list's marks: 1 sets, 0 clears, -1 inverts. Lines outside
// the list change nothing.
void bitset_put(obj_rec* list, int32_t line, int32_t value);

// Rows of the work area; a partial last row counts when asked (not in mode 3).
int32_t list_visible_rows(const obj_rec* object, const QeRect& area, bool count_partial);
// The highest first visible line, also stored in v_length.
int32_t list_max_top_line(obj_rec* object, const QeRect& area);

// The width of "x" in the list's font (at least 1).
int32_t list_x_width(const obj_rec* object);

struct list_column;
// Recomputes the scroll range and, unless attr 0x80 fixes them, the scroll
// bars; `area` follows the work area when the bars change it.
void list_update_scroll(obj_rec* object, QeRect* area, const list_column* layout, int32_t col_count);

// One column of a table as laid out for a work area; a zeroed record ends an array.
struct list_column {
  int32_t x, width, text_x, text_width, max_chars;
};
inline constexpr int32_t kHandleProportionalCols = 0x20000;
inline constexpr int32_t kPixelColumnsVersion = 7406;

// x of column n relative to the work area and its width; -1 past the columns.
int32_t list_column_x(const obj_rec* object, const QeRect& area, int32_t n, int32_t* width);
// A new array (col_count records and a terminator), null without columns; the
// caller frees it with checked_free.
list_column* list_column_layout(const obj_rec* object, const QeRect& area);

// The line whose row holds (px, py) and that row's rectangle (-1 everywhere
// when none). The work area's y grows upwards from its bottom row.
int32_t list_row_at(const QeRect& area, int32_t line_count, int32_t first_line, const obj_rec* object,
                    QeRect* cell, int32_t px, int32_t py);

// The marks of a list when a Ctrl drag began; taken at its start.
struct ListSnapshot {
  const obj_rec* list = nullptr;
  std::vector<uint8_t> marks;
};
ListSnapshot& list_drag_snapshot();
void list_take_snapshot(obj_rec* object);

// Selects from the anchor to (line, column). The word's bits 24..30 force
// the modifier (1 plain, clearing; 2 Shift, setting), else the keyboard
// decides and the word is the value; bit 31: the columns are unit positions.
// -13 at the first visible line, -14 on the last visible row with more lines
// below (scroll hints), 0 otherwise, -1 for lines outside the list.
int32_t list_select_range(obj_rec* object, const QeRect& area, int32_t line, int32_t column, uint32_t word,
                          int32_t visible_rows, int32_t anchor_line, int32_t anchor_col);
// Clears every mark but `keep`'s and redraws the visible rows it cleared;
// kRedrawOnly redraws them without clearing.
inline constexpr int32_t kRedrawOnly = -9999;
void list_clear_marks(obj_rec* object, const QeRect& area, int32_t first_line, int32_t keep);

// The unit index of display column `count` (field -1, TABs to tab stops) or of
// character `count` inside TAB field `field`.
int32_t text_column_to_index(const qe_wchar* text, int32_t count, int32_t field, int32_t tab_width = 8);
// The start of the cluster holding text[position], looked for from at most
// five units back.
int32_t cluster_start(const qe_wchar* text, int32_t position);

}  // namespace qe
