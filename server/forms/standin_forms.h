// Stand-ins of the form code that later work brings: the clip and pen setters,
// the text style and the window's area record.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct window_rec;

// Sets the current clip rectangle; while the clip limit is on, the rectangle is
// cut to the limit first. Stores the rectangle only.
void set_clip(int32_t x, int32_t y, int32_t w, int32_t h);
// Sets the current pen: line colour and colour index. Stores them only.
void set_colors(int32_t line_colour, int32_t colour_index);
// Sets font and text colours. Stores them only.
void set_text_style(int32_t font_height, int32_t font_type, int32_t text_colour, int32_t text_background);

// The areas of a window: only the client area so far.
struct area_rec {
  QeRect client;
};
// Fills the record for the window: the client area that calculate_window
// gives its rectangle, or the rectangle itself for a window without tree.
void calc_window_areas(const window_rec* w, area_rec* areas);

}  // namespace qe
