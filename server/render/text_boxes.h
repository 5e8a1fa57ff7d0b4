// Text boxes: texts broken into lines that fit a width, placed by alignment,
// shortened with "..." where they do not fit, and the framed box around them.
// Boxes are {x, y, w, h} with y the bottom row; rows count upwards.
#pragma once
#include <cstdint>

#include "library/qe_types.h"
#include "server/objects/lookup.h"

namespace qe {

// Alignment bits of a text box.
inline constexpr int32_t kAlignRight = 0x8000201;
inline constexpr int32_t kAlignCentre = 0x10000042;
inline constexpr int32_t kAlignTop = 0x9000040;
inline constexpr int32_t kAlignBottom = 0x30000200;

// Space, U+00A0, U+3000 and U+303F.
[[nodiscard]] bool is_blank_char(qe_wchar c);
// Whether text[i] starts the "\n" escape (backslash, n).
[[nodiscard]] bool is_newline_escape(const qe_wchar* text, int32_t i);

// The next line of `text` that fits `width`: its unit count (leading blanks
// included) and width; the text, or null when no character fits.
const qe_wchar* next_text_line(const qe_wchar* text, int32_t* count, int32_t width, int32_t* line_width,
                               int32_t skip_blanks);
// The lines a text takes in a box of `width` x `height`; any output may be null.
void measure_text_lines(const qe_wchar* text, int32_t width, int32_t height, int32_t* widest, int32_t* total_height,
                        int32_t* max_lines, int32_t* line_count);
int32_t count_newline_escapes(const qe_wchar* text);
// 1 for a text of spaces only (0 under state flag 101).
int32_t is_blank_text(const qe_wchar* text);
// The line's place in the rectangle: x by the alignment, y its top row with
// the line centred between bottom and top.
void text_position(int32_t left, int32_t bottom, int32_t right, int32_t top, const qe_wchar* text, int32_t* x,
                   int32_t* y, int32_t alignment);
// The lines of a text inside the box; focus mode 0x600 bits of flags draw a
// focus frame around them.
void draw_text_lines(int32_t x, int32_t y, int32_t w, int32_t h, int32_t focus_mode, int32_t inset,
                     const qe_wchar* text, int32_t frame, int32_t text_colour, int32_t flags, int32_t alignment);

// The 16-byte frame description of a box.
struct text_box_frame {
  int32_t kind;
  int32_t width;  // low 16 bits: rings
  int32_t extra[2];
};
void draw_text_box(int32_t x, int32_t y, int32_t w, int32_t h, const text_box_frame* frame, int32_t fill,
                   const qe_wchar* text, int32_t mode, int32_t flags, int32_t text_colour);
void draw_text_box_rec(const QeRect& r, const text_box_frame* frame, int32_t fill, const qe_wchar* text, int32_t mode,
                       int32_t flags, int32_t text_colour);

// A text on a plate (its width + 12 by the line height + 6, from 6 pixels left
// of and below the text) when drawing into a display; nothing otherwise.
void draw_text_plate(int32_t x, int32_t y, const qe_wchar* text);

// The design's text margin (the margin of aligned lines is one more).
extern int32_t design_text_margin;

}  // namespace qe
