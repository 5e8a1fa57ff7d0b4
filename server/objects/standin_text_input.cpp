// Stand-ins: no selection and no clipboard text until typing into fields exists.
#include "standin_text_input.h"

#include "server/text/clipboard.h"

namespace qe {

bool get_text_selection(const obj_rec*, TextSelection* out) {
  if (out) *out = TextSelection{};
  return false;
}

int32_t text_char_offset(const obj_rec*, int32_t, int32_t column) { return column; }

int32_t clipboard_paste(obj_rec*, std::u16string* text) {
  if (text) text->clear();
  return 0;
}

}  // namespace qe
