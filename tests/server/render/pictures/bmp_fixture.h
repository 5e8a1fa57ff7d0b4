// Small BMP images made in the tests, and copies of them in the checked heap.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "server/core/memory.h"

namespace qe::test {

struct Rgb3 {
  uint8_t r, g, b;
};

inline void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x), v[at + 1] = uint8_t(x >> 8);
}
inline void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int k = 0; k < 4; ++k) v[at + size_t(k)] = uint8_t(x >> (8 * k));
}

// Headers of a w x h image of `bits` with `slots` colour-table entries and
// `pixel_bytes` of rows.
inline std::vector<uint8_t> bmp_headers(int w, int h, int bits, int slots, size_t pixel_bytes, uint32_t used) {
  const size_t offset = 54 + size_t(slots) * 4;
  std::vector<uint8_t> v(offset + pixel_bytes, 0);
  v[0] = 'B', v[1] = 'M';
  put32(v, 2, uint32_t(v.size()));
  put32(v, 10, uint32_t(offset));
  put32(v, 14, 40);
  put32(v, 18, uint32_t(w));
  put32(v, 22, uint32_t(h));
  put16(v, 26, 1);
  put16(v, 28, uint32_t(bits));
  put32(v, 34, uint32_t(pixel_bytes));
  put32(v, 46, used);
  put32(v, 50, used);
  return v;
}

// An 8-bit image: the colours first in its table (black after them), pixel
// values row by row from the bottom one.
inline std::vector<uint8_t> bmp8(int w, int h, const std::vector<Rgb3>& colours, const std::vector<uint8_t>& pixels,
                                 int slots = 256, uint32_t used = 0) {
  const size_t line = size_t(w + 3) / 4 * 4;
  std::vector<uint8_t> v = bmp_headers(w, h, 8, slots, line * size_t(h), used);
  for (size_t i = 0; i < colours.size() && i < size_t(slots); ++i) {
    v[54 + 4 * i] = colours[i].b, v[55 + 4 * i] = colours[i].g, v[56 + 4 * i] = colours[i].r;
  }
  const size_t offset = 54 + size_t(slots) * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[offset + size_t(y) * line + size_t(x)] = pixels[size_t(y * w + x)];
  return v;
}

// A 24-bit image of the given pixels, row by row from the bottom one.
inline std::vector<uint8_t> bmp24(int w, int h, const std::vector<Rgb3>& pixels) {
  const size_t line = size_t(3 * w + 3) / 4 * 4;
  std::vector<uint8_t> v = bmp_headers(w, h, 24, 0, line * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb3& p = pixels[size_t(y * w + x)];
      uint8_t* at = &v[54 + size_t(y) * line + 3 * size_t(x)];
      at[0] = p.b, at[1] = p.g, at[2] = p.r;
    }
  return v;
}

inline uint8_t* heap_copy(const std::vector<uint8_t>& bytes) {
  auto* block = static_cast<uint8_t*>(mem_alloc(long(bytes.size())));
  if (block) std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

}  // namespace qe::test
