// Stand-ins for typing into fields: selections, character offsets and the
// clipboard come later.
#pragma once
#include <cstdint>
#include <string>

#include "object.h"

namespace qe {

struct TextSelection {
  int32_t cursor_column = 0;
  int32_t start_line = -1, start_column = 0;
  int32_t end_line = -1, end_column = 0;
};

// The cursor column and selection of a list: none yet. false when there is no selection.
bool get_text_selection(const obj_rec* rec, TextSelection* out);
// Column `column` of line `line` as a unit offset; the column itself here.
int32_t text_char_offset(const obj_rec* rec, int32_t line, int32_t column);

}  // namespace qe
