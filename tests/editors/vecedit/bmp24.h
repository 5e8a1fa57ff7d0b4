// A bottom-up 24-bit BMP file of w x h pixels, every byte of the pixels `fill`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qe::test {

inline std::vector<uint8_t> bmp24(int w, int h, uint8_t fill = 0) {
  const int line = (w * 3 + 3) & ~3;
  std::vector<uint8_t> b(54 + static_cast<size_t>(line) * h, fill);
  auto put = [&](int at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(at + i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  for (int i = 0; i < 54; ++i) b[static_cast<size_t>(i)] = 0;
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, static_cast<uint32_t>(line * h), 4);
  return b;
}

}  // namespace qe::test
