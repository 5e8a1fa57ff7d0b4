// Dialogue texts of a resource: sections marked "#n#" in one 16-bit text, read
// and replaced by number; the order of a message box's standard buttons is
// the library's (library/objects/box_buttons.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/objects/box_buttons.h"

namespace qe {

// Where a section lies: its marker, the start of its text (after the marker
// and the marker line's end) and the end of its text (the next '#' followed by
// a digit, or the end of the whole text).
struct DialogSection {
  size_t marker = 0;
  size_t body = 0;
  size_t end = 0;
};
// False when the text has no such section.
bool find_dialog_section(std::u16string_view text, int32_t number, DialogSection* out);
// The section's text without its trailing line ends.
std::u16string_view dialog_section_text(std::u16string_view text, const DialogSection& s);
// Copies the section text from `start` into the buffer of `size` units, always
// 0-terminated inside it. The section's length for start 0, else the units
// copied; without a buffer the length. -1 without the section.
int32_t copy_dialog_section(std::u16string_view text, int32_t number, char16_t* buffer, int32_t size, int32_t start);
// The text with section `number` set to `body`: an existing section replaced
// in place, a missing one appended.
std::u16string with_dialog_section(std::u16string_view text, int32_t number, std::u16string_view body);

}  // namespace qe

namespace qe {

// What lays out a message box: screen, design values and the measured text.
struct DialogMetrics {
  int32_t sw = 0, sh = 0;               // largest x and y of the screen
  int32_t margin = 8;                   // m
  int32_t button_width = 80, button_height = 24;
  int32_t placement = 0;                // bit 0x2: buttons spread evenly
  int32_t caption_mode = 0;             // 0 none, 2 framed text (1 counts as 2)
  int32_t frame_color = 0, window_color = 0;
  int32_t font_height_value = -1, font_type_value = -1;  // as the design stores them
  int32_t line_height = 12, char_width = 6;              // of the dialog font
  bool icon = false;
  int32_t buttons = 0;
  int32_t lines = 0, widest = 0;
};
inline constexpr int kDialogLayoutWords = 27;
// The 27 words of the box's layout (negative y values count from the box's
// bottom edge).
void layout_dialog(const DialogMetrics& d, int32_t* w);

}  // namespace qe
