// Cosmetic lines: one pixel wide, the last pixel left out, dash patterns
// counted in pixels.
//
// Pixel i (0 <= i < n, n = max(|dx|, |dy|)) sits at major coordinate
// a + i * step and at the minor coordinate nearest the ideal line. A tie (the
// ideal line exactly between two pixels) goes to the smaller coordinate
// (left or up), whichever way the line runs, so a line and its reverse light
// the same pixels apart from their ends.
//
// Arithmetic is exact (128-bit where products can exceed 64 bits), and the
// range of i inside the bounds is solved for up front, so a line across
// +-2^31 costs what its visible part costs.
#include <algorithm>
#include <array>

#include "platform/gfx/raster.h"

namespace qe::platform::gfx {
namespace {
// On/off runs of each style, starting lit.
template <size_t N>
constexpr std::array<bool, kPatternPeriod> pattern_of(const int (&runs)[N]) {
  std::array<bool, kPatternPeriod> p{};
  uint32_t i = 0;
  while (i < kPatternPeriod) {
    for (size_t r = 0; r < N; ++r)
      for (int k = 0; k < runs[r]; ++k, ++i) p[i] = (r % 2) == 0;
  }
  return p;
}

constexpr int kDash[] = {18, 6};
constexpr int kDot[] = {3, 3};
constexpr int kDashDot[] = {9, 6, 3, 6};
constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
constexpr int kAlternate[] = {1, 1};
constexpr auto kDashPattern = pattern_of(kDash);
constexpr auto kDotPattern = pattern_of(kDot);
constexpr auto kDashDotPattern = pattern_of(kDashDot);
constexpr auto kDashDotDotPattern = pattern_of(kDashDotDot);
constexpr auto kAlternatePattern = pattern_of(kAlternate);

}  // namespace

const bool* dash_pattern(PenStyle style) {
  switch (style) {
    case PenStyle::Dash: return kDashPattern.data();
    case PenStyle::Dot: return kDotPattern.data();
    case PenStyle::DashDot: return kDashDotPattern.data();
    case PenStyle::DashDotDot: return kDashDotDotPattern.data();
    case PenStyle::Alternate: return kAlternatePattern.data();
    case PenStyle::Solid:
    case PenStyle::Null: return nullptr;
  }
  return nullptr;
}

uint64_t cosmetic_line(Point a, Point b, const bool* pattern, uint64_t phase, Coverage& out) {
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int64_t n = std::max(adx, ady);
  if (n == 0) return phase;
  const Rect& bounds = out.bounds();
  if (bounds.empty()) return phase + uint64_t(n);

  const bool x_major = adx >= ady;
  const int64_t major0 = x_major ? a.x : a.y, minor0 = x_major ? a.y : a.x;
  const int64_t major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const int64_t minor_delta = x_major ? dy : dx;
  const int64_t amaj = n, amin = minor_delta < 0 ? -minor_delta : minor_delta;
  const int64_t minor_step = minor_delta < 0 ? -1 : 1;
  const int64_t lo_major = x_major ? bounds.left : bounds.top;
  const int64_t hi_major = x_major ? bounds.right : bounds.bottom;  // excluded
  const int64_t lo_minor = x_major ? bounds.top : bounds.left;
  const int64_t hi_minor = x_major ? bounds.bottom : bounds.right;

  // Pixel i is at minor0 + minor_step * k(i), k(i) = floor((2 i amin + c) / d):
  // the nearest pixel, ties toward the smaller coordinate.
  const i128 d = i128{2} * amaj;
  const i128 c = minor_step > 0 ? amaj - 1 : amaj;

  // The steps whose major coordinate lies inside the bounds.
  int64_t i0, i1;  // inclusive
  if (major_step > 0) {
    i0 = lo_major - major0;
    i1 = hi_major - 1 - major0;
  } else {
    i0 = major0 - (hi_major - 1);
    i1 = major0 - lo_major;
  }
  // ... and whose minor coordinate does: k in [k0, k1].
  if (amin == 0) {
    if (minor0 < lo_minor || minor0 >= hi_minor) return phase + uint64_t(n);
  } else {
    const int64_t k0 = minor_step > 0 ? lo_minor - minor0 : minor0 - (hi_minor - 1);
    const int64_t k1 = minor_step > 0 ? hi_minor - 1 - minor0 : minor0 - lo_minor;
    const i128 two_amin = i128{2} * amin;
    // k(i) >= k0  <=>  i >= (k0 d - c) / 2amin;  k(i) <= k1  <=>  i < ((k1 + 1) d - c) / 2amin.
    const i128 first = ceil_div(i128{k0} * d - c, two_amin);
    const i128 last = ceil_div(i128{k1 + 1} * d - c, two_amin) - 1;
    i0 = int64_t(std::max<i128>(i0, first));
    i1 = int64_t(std::min<i128>(i1, last));
  }
  i0 = std::max<int64_t>(i0, 0);
  i1 = std::min<int64_t>(i1, n - 1);

  if (i0 <= i1) {
    // k and its remainder at i0, then stepped: num = 2 i amin + c = k d + rem.
    const i128 num = i128{2} * amin * i0 + c;
    int64_t k = int64_t(floor_div(num, d));
    int64_t rem = int64_t(num - i128{k} * d);
    const int64_t dd = 2 * amaj, step = 2 * amin;
    uint32_t pos = uint32_t((phase + uint64_t(i0)) % kPatternPeriod);
    int64_t major = major0 + major_step * i0;
    for (int64_t i = i0; i <= i1; ++i) {
      if (!pattern || pattern[pos]) {
        const int64_t minor = minor0 + minor_step * k;
        if (x_major)
          out.add(minor, major, major + 1);
        else
          out.add(major, minor, minor + 1);
      }
      if (++pos == kPatternPeriod) pos = 0;
      major += major_step;
      rem += step;
      if (rem >= dd) {
        rem -= dd;
        ++k;
      }
    }
  }
  return phase + uint64_t(n);
}

}  // namespace qe::platform::gfx
