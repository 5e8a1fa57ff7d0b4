#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx.h"
#include "platform/gfx/coverage_rows.h"

using namespace qe::platform;

namespace {

using Blender = void (*)(Surface&, const Rect&, const Surface&, int32_t, int32_t, uint32_t);

constexpr uint32_t kSrc = 0xff3c8ad1u;

uint32_t next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// OVER per channel, (s * a + d * (255 - a)) / 255 rounded; coverage 0 keeps
// the stored value, and Xrgb8888 pixels read as opaque.
uint32_t over_ref(uint32_t d, uint8_t a, bool opaque) {
  if (a == 0) return d;
  if (opaque) d |= 0xff000000u;
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    const uint32_t t = ((kSrc >> sh) & 0xff) * a + ((d >> sh) & 0xff) * (255u - a) + 128;
    out |= ((t + (t >> 8)) >> 8) << sh;
  }
  return out;
}

// Coverage with whole groups of zeros, full and partial pixels.
std::vector<uint8_t> make_mask(size_t n, uint32_t seed) {
  std::vector<uint8_t> m(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t r = next(seed);
    m[i] = (i / 4) % 3 == 2 ? 0 : r % 4 == 0 ? 0 : r % 4 == 1 ? 255 : uint8_t(r >> 4);
  }
  return m;
}

struct Case {
  int w;
  int left;       // destination column of the box
  int mx;         // mask column the box starts at
  int mask_pad;   // mask bytes after the row's last one read
};

// Runs `blend` over a 3-row box; the bytes of the whole destination, border
// included, must be those of the plain reference.
void check(Blender blend, PixelFormat f, const Case& c) {
  SCOPED_TRACE(::testing::Message() << "w " << c.w << " left " << c.left << " mx " << c.mx << " pad " << c.mask_pad
                                    << (f == PixelFormat::Xrgb8888 ? " xrgb" : " premul"));
  const int h = 3, dw = c.left + c.w + 9;
  const int mw = c.mx + c.w + c.mask_pad;
  std::vector<uint8_t> mbytes = make_mask(size_t(mw) * h, uint32_t(c.w * 131 + c.mx));
  auto mask = Surface::wrap(PixelFormat::A8, {mw, h}, mbytes.data(), size_t(mw), mbytes.size());
  ASSERT_TRUE(mask);
  std::vector<uint32_t> dst(size_t(dw) * (h + 2));
  uint32_t seed = uint32_t(c.left * 7 + c.w);
  for (uint32_t& p : dst) p = next(seed) * 2654435761u;
  std::vector<uint32_t> want = dst;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < c.w; ++x) {
      uint32_t& p = want[size_t((y + 1) * dw + c.left + x)];
      p = over_ref(p, mbytes[size_t(y * mw + c.mx + x)], f == PixelFormat::Xrgb8888);
    }
  auto d = Surface::wrap(f, {dw, h + 2}, dst.data(), size_t(dw) * 4, dst.size() * 4);
  ASSERT_TRUE(d);
  blend(*d, Rect::from_xywh(c.left, 1, c.w, h), *mask, c.mx, 0, kSrc);
  for (size_t i = 0; i < dst.size(); ++i)
    ASSERT_EQ(dst[i], want[i]) << "pixel " << i % size_t(dw) << "," << i / size_t(dw);
}

void check_all(Blender blend) {
  for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Argb8888Premul})
    for (int w = 1; w <= 21; ++w)
      for (Case c : {Case{w, 0, 0, 0}, Case{w, 1, 3, 0}, Case{w, 3, 5, 1}, Case{w, 2, 1, 9}, Case{w, 5, 7, 2}}) {
        check(blend, f, c);
        if (::testing::Test::HasFatalFailure()) return;
      }
}

TEST(CoverageRows, FourAtATimeMatchesPlainBlend) { check_all(gfx::blend_coverage_4); }

TEST(CoverageRows, EightAtATimeMatchesPlainBlend) {
  if (!gfx::wide_blend_available()) GTEST_SKIP() << "no 256-bit vectors on this processor";
  check_all(gfx::blend_coverage_8);
}

}  // namespace
