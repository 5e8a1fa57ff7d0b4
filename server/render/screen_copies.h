// Copies of the screen as BMP images: into a file or a memory block.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr int32_t kScreenCopyFile = 0;
inline constexpr int32_t kScreenCopyMemory = 1;
inline constexpr int32_t kWrongPosition = 0x2101570c;  // module bitmap, error 12
inline constexpr int kFlagScreenCopy = 216;            // set while hardcopy writes

// Copies the screen rectangle {x, y, w, h} (y the bottom row) at `depth` (-1:
// the display's own, 8 or 24). Mode 0: into the file `target`, 0, or -1 when
// it cannot be written; mode 1: a heap block holding the whole BMP. 0 for a
// width or height below 1.
intptr_t write_screen_bmp(int32_t x, int32_t y, int32_t w, int32_t h, const char* target, int32_t depth,
                          int32_t mode);

}  // namespace qe
