// Stand-in until the caret is placed in lists: where the current position
// of a list shows its caret.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct list_column;

// Shows (state bit 0) or removes (0) the caret at the list's current
// position; 1 when the list has lines, else 0. Noted while a test records.
int32_t list_place_caret(const QeRect& area, obj_rec* object, const list_column* layout, int32_t state,
                         int32_t visible_rows, int32_t visible_cols);

}  // namespace qe
