// The object-specific parts of text boxes: texts of objects in their frame,
// the hotkey letter marked for underlining, and the column widths of a sub-menu.
#pragma once
#include <cstdint>

#include "library/qe_types.h"
#include "library/resources/design_file.h"

namespace qe {

struct obj_rec;

inline constexpr int32_t kHotkeyBufferUnits = 256;

// The text box frame of a design frame entry (its colour words travel along).
struct text_box_frame;
text_box_frame text_box_frame_of(const frame_style& entry);

// The object's text in the box inside its frame entry (null: no frame) with
// the background (-2 none) and the current text colour: transparent objects
// lose frame and background, edit fields of the flat design their frame
// width. Style flag 0x10 draws without a frame; the others go to the text box.
void draw_object_text_box(obj_rec* o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t background,
                          const qe_wchar* text, int32_t depth, const frame_style* entry, int32_t flags, uint32_t attr);
// The same over the object's own rectangle.
void draw_object_text_box_at(obj_rec* o, int32_t background, const qe_wchar* text, int32_t depth,
                             const frame_style* entry, int32_t flags, uint32_t attr);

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
