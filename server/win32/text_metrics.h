// Widths of texts and the metrics of fonts, for bitmap and Windows fonts alike.
#pragma once
#include <cstdint>

#include "library/qe_types.h"

namespace qe {

struct font_entry;

// What command 68 hands back: twelve words, then a width for each of the 256
// 8-bit codes.
struct font_metrics {
  int32_t height;
  int32_t ascent;
  int32_t descent;
  int32_t average_width;
  int32_t maximum_width;
  int32_t weight_class;  // 0 up to 400, 1 below 700, 2 from 700, 3 from 900
  int32_t style;         // 2 bold, 4 italic, 0x80 variable pitch
  int32_t charset;       // 255 when the font is not of the Western set
  int32_t reserved[3];
  int32_t last;          // 255
  uint8_t widths[256];
};
static_assert(sizeof(font_metrics) == 304);
inline constexpr int kFontMetricsTabWidth = 9;  // the width of code 9 is the tab width

// Width of `length` units (stopping at a terminator) in `entry`'s font, without
// inline codes, into *width. 1 for a bitmap font, 0 when nothing was measured.
int32_t measure_run(font_entry* entry, const qe_wchar* text, int32_t length, int32_t* width);
// Width of a text in the current font with its inline codes; the font current
// before comes back afterwards. 0 for null.
int32_t text_width(const qe_wchar* text);
// The metrics of the font of `type` at `height`, which becomes current; 0, or -1
// when no such font can be had. Each output may be null.
int32_t get_font_metrics(int height, int32_t type, int32_t* char_width, int32_t* line_height, font_metrics* record);

}  // namespace qe
