// Spans and rectangles of software surfaces: runs of one colour on one row, written word
// by word where the depth allows, and rectangles as stacks of spans.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {

// One span from (x, y) to the right, through the clip (or the coverage mask, which
// forces alpha mode) in the display's draw mode.
void surface_span(display_rec* d, int32_t y, int32_t x, uint32_t colour, int32_t length);
// Fills a rectangle; a negative size counts from the other edge. Returns 0.
int surface_fill_rect(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
// Outline in the display's colour and line width.
void surface_rect(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h);

// Writes one addressed 16/24/32-bit pixel in the display's draw mode.
void write_pixel_value(display_rec* d, uint8_t* pixel, uint32_t colour);
// Blends (alpha mode, by the opacity) or stores a blue, green, red entry into one addressed
// 16/24/32-bit pixel; 32-bit pixels take the write alpha.
void blend_pixel_rgb(display_rec* d, uint8_t* pixel, const uint8_t* entry);
void store_pixel_rgb(display_rec* d, uint8_t* pixel, const uint8_t* entry);

// The 32-bit pixel of a colour with the current write alpha.
uint32_t pixel_value_32(uint32_t colour);

}  // namespace qe
