// Stand-ins: no selection and no clipboard text until typing into fields exists.
#include "standin_text_input.h"

namespace qe {

bool get_text_selection(const obj_rec*, TextSelection* out) {
  if (out) *out = TextSelection{};
  return false;
}

int32_t text_char_offset(const obj_rec*, int32_t, int32_t column) { return column; }

std::u16string clipboard_paste() { return {}; }

}  // namespace qe
