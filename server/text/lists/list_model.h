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
// Line n of the record as events report it: a swapped-in tree view's line
// is its model's, a sorted list's line its mapped one.
int32_t list_reported_line(const list_rec* list, int32_t n);
// The model line that row `row` shows; a model record with a smaller view
// shows the view's lines.
int32_t list_row_line(const list_rec* list, int32_t row);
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
// Where a plain list's text starts, in widths of "x" from the row's left
// edge: 1; the drop-down list of combo boxes sets its own while it is open.
int32_t& list_text_indent();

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

// The character position under x (relative to the list's work area) in line
// `line`; tables also give the column. -1 when the line does not exist or x
// lies in no column.
int32_t list_column_at(obj_rec* object, const list_column* layout, int32_t line, int32_t x, int32_t* column);
// The line under py (always) and the column (tables) or character position
// (plain lists) under px; 1 when the point lies in the work area.
int32_t list_hit_test(const list_column* layout, int32_t px, int32_t py, int32_t* line, int32_t* column,
                      obj_rec* object, const QeRect& area);
// The display column of cur_col in the current line (TABs to tab stops); for
// tables the current column through `cell`. 0 without a current line.
int32_t list_cursor_column(const obj_rec* object, int32_t* cell);

// The start of the first character whose prefix of the display-order text is
// at least x wide; -1 when the text is narrower (a TAB ends it when asked).
// Measured in the current font.
int32_t text_index_at_x(const qe_wchar* text, int32_t x, bool stop_at_tab);
// Width of the first n units in display order, in the current font.
int32_t text_prefix_width(const qe_wchar* text, int32_t n);

// The keyboard's selection modifier: 2 Shift (with or without Ctrl), 3 Ctrl,
// else 1. The keys are read until two reads agree.
int32_t get_select_modifier();

// The list's current line and its memory position become the event position
// pair and the reported line (as model lines for a tree list's view).
void set_list_event_pos(const obj_rec* list);

// The row a drop would land on during a drag, -1 none.
int32_t& list_drop_row(const obj_rec* list);

// The unit index of display column `count` (field -1, TABs to tab stops) or of
// character `count` inside TAB field `field`.
int32_t text_column_to_index(const qe_wchar* text, int32_t count, int32_t field, int32_t tab_width = 8);
// The start of the cluster holding text[position], looked for from at most
// five units back.
int32_t cluster_start(const qe_wchar* text, int32_t position);

}  // namespace qe
