// Helpers of the line and shape tests: surfaces of every depth the shapes
// must work on, a colour that shows on each, and pictures of drawn pixels.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx.h"

namespace qe::platform::test {

inline constexpr PixelFormat kDepths[] = {PixelFormat::Xrgb8888, PixelFormat::Rgb888,
                                          PixelFormat::Rgb565, PixelFormat::Index8};

inline std::unique_ptr<Surface> blank(PixelFormat f, Size s) {
  auto surface = Surface::create(f, s);
  EXPECT_TRUE(surface);
  return surface;
}

// Two colours that give distinct non-zero stored values on every depth.
inline Color ink(PixelFormat f) { return f == PixelFormat::Index8 ? Color::from_index(9) : Color(Rgb{255, 255, 255}); }
inline Color paint(PixelFormat f) {
  return f == PixelFormat::Index8 ? Color::from_index(3) : Color(Rgb{0, 0, 255});
}

// The area as text, a row per line: '.' for 0, '#' for `pen`, 'o' for
// anything else.
inline std::string picture(const Surface& s, const Rect& area, uint32_t pen) {
  std::string out;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const uint32_t v = s.pixel({x, y});
      out += v == 0 ? '.' : v == pen ? '#' : 'o';
    }
    out += '\n';
  }
  return out;
}

// Joins picture rows given one per argument.
inline std::string rows(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) (out += l) += '\n';
  return out;
}

// Non-zero pixels, row by row.
inline std::vector<Point> lit(const Surface& s) {
  std::vector<Point> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.pixel({x, y}) != 0) out.push_back({x, y});
  return out;
}

// Raw copy of a surface's rows, to compare before and after.
inline std::vector<uint8_t> bytes(const Surface& s) {
  const size_t row = size_t(s.width()) * size_t(bits_per_pixel(s.format())) / 8;
  std::vector<uint8_t> out;
  for (int y = 0; y < s.height(); ++y) out.insert(out.end(), s.row(y), s.row(y) + row);
  return out;
}

// Fills a surface with a fixed pseudo-random pattern.
inline void noise(Surface& s) {
  const size_t row = size_t(s.width()) * size_t(bits_per_pixel(s.format())) / 8;
  uint32_t seed = 12345;
  for (int y = 0; y < s.height(); ++y)
    for (size_t i = 0; i < row; ++i) {
      seed = seed * 1103515245 + 12345;
      s.row(y)[i] = uint8_t(seed >> 16);
    }
}

}  // namespace qe::platform::test
