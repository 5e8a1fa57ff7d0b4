// Software surfaces: preparing a display for drawing and writing single pixels into it in
// every depth and draw mode, by coverage, and into the pixel list.
//
// Colour values: below 256 an index into the server palette, else red in bits 24..31,
// green 16..23, blue 8..15. 32-bit pixels are stored blue, green, red, alpha, the word of
// the platform's Xrgb8888/Argb8888 surfaces, so a buffer may lie over one of those.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {

// Byte position of red, green, blue and alpha in a 32-bit pixel.
struct PixelOrder {
  int red, green, blue, alpha;
};
inline constexpr PixelOrder pixel_order{2, 1, 0, 3};

// One entry of the pixel list.
struct pixel_entry {
  int32_t x, y, colour;
  uint8_t mark, flag;
  uint16_t word;
};

// The server-wide pixel list that pixel-list displays record into.
struct PixelList {
  pixel_entry* entries = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};
extern PixelList pixel_list;

// Row order of surface_set_depth.
inline constexpr int kRowsBottomUp = 0;
inline constexpr int kRowsTopDown = 1;
inline constexpr int kRowsKept = 2;

// Prepares a display whose bits_per_pixel, bytes_per_line, width and height are set. A
// table made before is not freed here (a cloned record shares it): its owner frees it with
// surface_free_bits first.
void surface_set_depth(uint8_t* pixels, int row_order, display_rec* d);
// Frees the row table and the alpha plane table (not the pixels).
void surface_free_bits(display_rec* d);
// `rows` byte offsets of rows `stride` apart; top_down 0 puts row 0 at the last line.
// Ends the server when the table cannot be had.
int64_t* make_row_table(uint8_t* pixels, int32_t rows, int32_t stride, int top_down);

pixel_op select_pixel_writer(const display_rec* d);
// blend_coverage_pixel for 3- and 4-byte surfaces, else null; makes the blend table.
using coverage_op = void (*)(display_rec* d, int32_t x, int32_t y, uint32_t colour, int32_t coverage);
coverage_op select_coverage_writer(const display_rec* d);

void write_pixel_8(display_rec* d, int32_t x, int32_t y, uint32_t colour);
void write_pixel_8_word(display_rec* d, int32_t x, int32_t y, uint32_t colour);
void write_pixel_16(display_rec* d, int32_t x, int32_t y, uint32_t colour);
void write_pixel_24(display_rec* d, int32_t x, int32_t y, uint32_t colour);
void write_pixel_32(display_rec* d, int32_t x, int32_t y, uint32_t colour);
void xor_pixel(display_rec* d, int32_t x, int32_t y, uint32_t colour);
void record_pixel(display_rec* d, int32_t x, int32_t y, uint32_t colour);
void blend_coverage_pixel(display_rec* d, int32_t x, int32_t y, uint32_t colour, int32_t coverage);
// 0..255: the mask byte, or 255 inside the clip (or the surface), 0 outside.
int pixel_coverage(const display_rec* d, int32_t x, int32_t y);

}  // namespace qe
