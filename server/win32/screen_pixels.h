// Pixels read back from the screen as the windows show them, or from the
// shadow bitmap being drawn.
#pragma once
#include <cstdint>

namespace qe {

// Bytes of one DIB row of w pixels at `bits`, padded to 4.
int32_t dib_line_bytes(int32_t w, int32_t bits);
// Reads the screen rectangle {x, y, w, h} (server coordinates, y the bottom
// row) into `buffer` as bottom-up DIB rows: 32 or 24 bits, or at 8 bits
// server palette indices. A null buffer is allocated; parts off the screen
// read black. While a shadow bitmap is drawn, its pixels are read instead of
// the screen's. The buffer, or null without a display or memory.
uint8_t* read_screen_pixels(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* buffer, int32_t depth);

}  // namespace qe
