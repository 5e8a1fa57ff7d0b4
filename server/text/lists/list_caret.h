// Where a text list shows its current position: the caret of an editable
// list, the highlighted current row of the other modes, the scrolling that
// keeps it in view and the status objects of line, column and insert mode.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct list_column;

// Shows (state bit 0 set) or hides the current position of the list in its
// work area; 1 when the list has lines, else 0.
int32_t list_place_caret(const QeRect& area, obj_rec* object, const list_column* layout, int32_t state,
                         int32_t visible_rows, int32_t visible_cols);
// The server's half-height caret: an editable list's caret takes half the
// line height plus 2 pixels instead of the whole line.
extern bool half_height_caret;

// The horizontal scroll step of a list: a fifth of its width in widths of
// "x", 1 to 20 columns.
int32_t list_caret_scroll_step(const obj_rec* object);

}  // namespace qe
