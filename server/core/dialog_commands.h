// Message boxes built by the server: the layout a client asks for, and the
// box window with its icon, buttons and text lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

// The design's values for message boxes (the design loader fills them).
struct DialogDesign {
  int32_t margin = 8;
  int32_t button_width = 80, button_height = 24;
  int32_t placement = 0;     // bit 0x2: buttons spread evenly
  int32_t font_height = -1;  // -1: the current font's
  int32_t font_type = -1;
  int32_t caption_mode = 0;  // 0 none, 1 or 2 a framed text (1 is stored as 2)
  int32_t frame_color = 0;
  int32_t window_color = 35;
  bool separator_line = false;
  bool default_caption = false;
  bool plain_buttons = false;  // buttons without their symbols
  bool own_window_color = false;
};
DialogDesign& dialog_design();

// The text's lines (split at CR, LF and CR LF), at most `limit` of them.
std::vector<std::u16string> dialog_lines(const std::u16string& text, int32_t limit);

// Fills the 27 layout words for a box of `text` (may be null), an icon
// (negative: none), `n` buttons, `lines` lines whose widest is `widest`
// pixels; the text, when given, decides lines and width. 0.
int32_t calculate_dialogbox(const char16_t* text, int32_t icon, int32_t n, int32_t* layout, int32_t lines,
                            int32_t widest);

// The window of a message box for `owner`: a new one, or the box with window
// handle `reuse` rebuilt. Its handle, -1 when `reuse` names no window.
int32_t draw_dialogbox(const char16_t* text, int32_t icon, int32_t b1, int32_t b2, int32_t b3,
                       const char16_t* caption, int32_t owner, int32_t line_limit, int32_t reuse);

}  // namespace qe
