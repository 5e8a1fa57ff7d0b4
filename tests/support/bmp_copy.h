// A 24-bit BMP screen copy read back: its pixels as packed 0xRRGGBB, rows top-down.
#ifndef QE_TESTS_SUPPORT_BMP_COPY_H
#define QE_TESTS_SUPPORT_BMP_COPY_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qe::test {

struct BmpCopy {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;

  // Empty (w and h 0) when the file is no whole 24-bit BMP.
  static BmpCopy read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    BmpCopy c;
    if (b.size() < 54 || b[28] != 24) return c;
    auto u32 = [&](size_t at) { return int32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
    const int32_t offset = u32(10);
    c.w = u32(18), c.h = u32(22);
    const size_t stride = (size_t(c.w) * 3 + 3) / 4 * 4;
    if (c.w <= 0 || c.h <= 0 || b.size() < size_t(offset) + stride * size_t(c.h)) return BmpCopy{};
    for (int32_t row = c.h - 1; row >= 0; --row)
      for (int32_t x = 0; x < c.w; ++x) {
        const uint8_t* p = &b[size_t(offset) + stride * size_t(row) + size_t(x) * 3];
        c.px.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
      }
    return c;
  }
  uint32_t at(int32_t x, int32_t y) const { return px[size_t(y * w + x)]; }
  // Left, top, right and bottom of the pixels of one colour; left -1 when none.
  std::array<int, 4> box_of(uint32_t rgb) const {
    std::array<int, 4> b = {-1, -1, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px[size_t(y * w + x)] == rgb) {
          if (b[0] == -1 || x < b[0]) b[0] = x;
          if (b[1] == -1 || y < b[1]) b[1] = y;
          b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
        }
    return b;
  }
};

}  // namespace qe::test

#endif
