// The BMP headers that describe an off-screen surface of a graphic box.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {

inline constexpr int32_t kBmpHeaderSize = 54;
inline constexpr int32_t kBmpPaletteHeaderSize = 1078;

// Writes the file and info headers of `surface` into `out` (and, at 8 bits or less, the
// 256 server-palette colours as blue, green, red, 0). Returns the bytes written: 54 or 1078.
int32_t write_bmp_header(const display_rec* surface, uint8_t* out);

}  // namespace qe
