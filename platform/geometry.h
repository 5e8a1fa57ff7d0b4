// Points, sizes, rectangles and colours of the drawing layer. Screen convention:
// origin top-left, y grows downwards. Rectangles are half-open: `right` and
// `bottom` lie outside, so {0, 0, 4, 10} covers columns 0..3 and rows 0..9.
#pragma once
#include <algorithm>
#include <cstdint>

namespace qe::platform {

// Adds without overflow: coordinates near the int32 limits saturate instead of
// wrapping, so a huge rectangle moved by an origin stays huge and in order.
constexpr int32_t sat_add(int32_t a, int32_t b) {
  const int64_t s = int64_t{a} + b;
  return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s);
}

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend constexpr bool operator==(Point, Point) = default;
};

struct Size {
  int32_t w = 0;
  int32_t h = 0;
  friend constexpr bool operator==(Size, Size) = default;
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  static constexpr Rect from_xywh(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {x, y, sat_add(x, w), sat_add(y, h)};
  }
  static constexpr Rect from_size(Size s) { return {0, 0, s.w, s.h}; }

  // Widths are 64-bit: a rectangle may span the whole int32 range.
  constexpr int64_t width() const { return int64_t{right} - left; }
  constexpr int64_t height() const { return int64_t{bottom} - top; }
  constexpr bool empty() const { return right <= left || bottom <= top; }
  constexpr bool contains(Point p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  constexpr Rect translated(int32_t dx, int32_t dy) const {
    return {sat_add(left, dx), sat_add(top, dy), sat_add(right, dx), sat_add(bottom, dy)};
  }
  // The common part; an empty result keeps no meaningful position.
  constexpr Rect intersected(const Rect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom)};
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// A colour. `a` is the opacity; for surfaces whose format stores premultiplied
// alpha the channels are premultiplied, otherwise straight.
struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

}  // namespace qe::platform
