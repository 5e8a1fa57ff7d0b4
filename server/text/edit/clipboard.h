// Text on the system clipboard: copying an edit field's or a list text's
// selection, pasting into them.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

struct obj_rec;

inline constexpr int32_t kErrClipboardRefused = 0x03052709;
// Records of the input fifo a paste into an edit field leaves for other input.
inline constexpr long kPasteFifoReserve = 2;

// Puts the selection of an edit field (types 3 and 34) or a list text on the
// clipboard, without object `text`; every LF or CR as CR LF, escapes left
// out. A password field's value never goes there. 0, also for an empty
// selection; -1 when the clipboard refused it or the object is no list.
int32_t clipboard_copy(obj_rec* object, const char16_t* text);
// Pastes the clipboard's text into `object` (an edit field takes its first
// line as typed keys, a list text inserts it at its cursor); without an
// object the text goes to `text`. CR LF and a lone CR arrive as LF. The
// number of characters, 0 when the clipboard holds no text.
int32_t clipboard_paste(obj_rec* object, std::u16string* text);
// Units of the clipboard's text, 0 when it holds none.
int32_t clipboard_text_length();

}  // namespace qe
