// The object-specific parts of text boxes: the hotkey letter marked for
// underlining, and the column widths of a sub-menu.
#pragma once
#include <cstdint>

#include "library/qe_types.h"

namespace qe {

struct obj_rec;

inline constexpr int32_t kHotkeyBufferUnits = 256;

// The text with its first character equal to `hotkey` (letters without case)
// wrapped in the underline-on and underline-off font codes, copied into
// `buffer` (kHotkeyBufferUnits units); the text itself when it is null, the
// buffer is null, the hotkey is 0 or 256 and above, or nothing matches. A text
// too long for the buffer with its codes is returned unmarked.
const qe_wchar* mark_hotkey(const qe_wchar* text, int32_t hotkey, qe_wchar* buffer);

// The column widths a sub-menu adds to its item texts.
struct menu_metrics {
  int32_t left = 20, right = 18, gap = 8;
};
// The widths of the sub-menu of `item` (a sub-menu item or a main-menu entry).
int32_t calc_menu_metrics(const obj_rec* item, menu_metrics* out);

}  // namespace qe
