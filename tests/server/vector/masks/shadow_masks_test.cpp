// Blurred masks laid onto surfaces, and the small surface settings around them.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "server/render/draw_state.h"
#include "server/render/visible_pieces.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/masks/shadow_masks.h"
#include "server/vector/masks/surface_utils.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

// Blits go through the window's visible pieces: the tests preset them, all visible
// unless a test says otherwise.
class Masks : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    pieces_preset = 0;
    visible_rects(0, 0, 0, 0, -1);  // makes the piece list
    ASSERT_NE(visible_pieces, nullptr);
    show({{-1000, -1000, 3000, 3000}});
  }
  void TearDown() override {
    pieces_preset = 0;
    visible_count = 0;
    RasterTest::TearDown();
  }
  static void show(const std::vector<QeRect>& pieces) {
    std::copy(pieces.begin(), pieces.end(), visible_pieces);
    visible_count = int32_t(pieces.size());
    pieces_preset = 1;
  }
};

void paint(TestSurface& m, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v = 255) {
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) *m.at(x, y) = v;
}

std::vector<uint8_t> bytes_of(TestSurface& m) {
  std::vector<uint8_t> v;
  for (int32_t y = 0; y < m.d.height; ++y)
    for (int32_t x = 0; x < m.d.width; ++x) v.push_back(*m.at(x, y));
  return v;
}

TEST_F(Masks, BlurWindowsThatChangeNothing) {
  struct Case {
    int32_t c, a, ox, oy;
  } cases[] = {{1, 1, 0, 0}, {0, 0, 0, 0}, {17, 3, 8, 1}, {3, 17, 1, 8}};
  for (const Case& c : cases) {
    TestSurface m(8, 16, 16);
    paint(m, 4, 4, 9, 9);
    const std::vector<uint8_t> before = bytes_of(m);
    int32_t ox = -1, oy = -1;
    blur_mask(&m.d, c.c, c.a, &ox, &oy);
    EXPECT_EQ(bytes_of(m), before) << c.c << "x" << c.a;
    EXPECT_EQ(ox, c.ox); EXPECT_EQ(oy, c.oy);
    EXPECT_EQ(m.buffer.back(), TestSurface::kGuardByte);
  }
}

TEST_F(Masks, BlurSpreadsAndShiftsTowardsTheTopLeft) {
  TestSurface m(8, 16, 16);
  paint(m, 6, 6, 7, 7);  // one full pixel
  int32_t ox, oy;
  blur_mask(&m.d, 3, 3, &ox, &oy);
  EXPECT_EQ(ox, 1); EXPECT_EQ(oy, 1);
  // The 3 x 3 box average of one pixel lands on the window starting at (4, 4).
  for (int32_t y = 3; y <= 7; ++y)
    for (int32_t x = 3; x <= 7; ++x) {
      const bool in = x >= 4 && x <= 6 && y >= 4 && y <= 6;
      EXPECT_EQ(*m.at(x, y), in ? 28 : 0) << x << "," << y;
    }
}

TEST_F(Masks, BlitOnlyOnto24And32BitTargets) {
  TestSurface m(8, 8, 8);
  paint(m, 0, 0, 8, 8);
  TestSurface t16(16, 8, 8);
  blit_mask(&m.d, &t16.d, {0, 0, 8, 8}, nullptr, mask_blit{rgb(255, 0, 0)});
  EXPECT_TRUE(std::all_of(t16.buffer.begin(), t16.buffer.end() - TestSurface::kGuard, [](uint8_t b) { return b == 0; }));
  TestSurface t32(32, 8, 8), t24(24, 8, 8);
  blit_mask(&m.d, &t32.d, {2, 2, 3, 3}, nullptr, mask_blit{rgb(255, 0, 0)});
  EXPECT_EQ(t32.px32(2, 2), 0xFEFF0000u) << "alpha bytes follow the marker: off";
  mask_blit marked{rgb(255, 0, 0)};
  marked.marker = true;
  blit_mask(&m.d, &t32.d, {2, 2, 1, 1}, nullptr, marked);
  EXPECT_EQ(t32.px32(2, 2), 0xFFFF0000u);
  set_state_flag(kFlagNoAlphaMarker);
  blit_mask(&m.d, &t32.d, {2, 2, 1, 1}, nullptr, marked);
  clear_state_flag(kFlagNoAlphaMarker);
  EXPECT_EQ(t32.px32(2, 2), 0xFEFF0000u) << "the state flag turns the marker off";
  EXPECT_EQ(t32.px32(5, 5), 0u);
  blit_mask(&m.d, &t24.d, {2, 2, 3, 3}, nullptr, mask_blit{rgb(0, 0, 255)});
  EXPECT_NEAR(int(t24.px24(3, 3)), 0xFF, 1) << "through the blending writer";
}

TEST_F(Masks, BlitStrengthAndBlending) {
  TestSurface m(8, 4, 4);
  paint(m, 0, 0, 4, 4, 255);
  TestSurface t(32, 4, 4);
  // Half strength onto an empty pixel: the colour with alpha N.
  mask_blit half{rgb(200, 100, 0)};
  half.strength = 128;
  blit_mask(&m.d, &t.d, {0, 0, 1, 1}, nullptr, half);
  EXPECT_EQ(t.at(0, 0)[3], 128);
  EXPECT_EQ(t.at(0, 0)[2], 200);
  // Onto an opaque pixel in the plain shadow path: (colour x N + old x (N ^ 255)) / 256.
  const uint32_t grey = 0xFF404040u;
  std::memcpy(t.at(1, 0), &grey, 4);
  blit_mask(&m.d, &t.d, {1, 0, 1, 1}, nullptr, half);
  EXPECT_EQ(t.at(1, 0)[2], (200 * 128 + 0x40 * 127) / 256);
  EXPECT_EQ(t.at(1, 0)[3], 254);
  // Alpha between: weighted by N x 256 and (256 - N) x A.
  const uint32_t part = 0x80000000u;
  std::memcpy(t.at(2, 0), &part, 4);
  blit_mask(&m.d, &t.d, {2, 0, 1, 1}, nullptr, half);
  EXPECT_EQ(t.at(2, 0)[3], (128 * 256 + 128 * 128) / 256);
}

TEST_F(Masks, BlitsStayInsideTheirClipAndTheShapedRegion) {
  TestSurface m(8, 8, 8);
  paint(m, 0, 0, 8, 8);
  const mask_blit red{rgb(255, 0, 0)};
  auto drawn = [](TestSurface& t) {
    std::string r;
    for (int32_t y = 0; y < 8; ++y, r += '/')
      for (int32_t x = 0; x < 8; ++x) {
        const uint8_t a = t.at(x, y)[3];
        r += a == 0 ? '.' : a >= 254 ? '#' : '+';
      }
    return r;
  };
  {
    SCOPED_TRACE("the window's visible pieces, the caller's list kept");
    show({{1, 1, 2, 2}, {5, 4, 3, 1}});
    TestSurface t(32, 8, 8);
    blit_mask(&m.d, &t.d, {0, 0, 8, 8}, nullptr, red);
    EXPECT_EQ(drawn(t), "......../.##...../.##...../......../.....###/......../......../......../");
    EXPECT_EQ(visible_count, 2);
    EXPECT_EQ(visible_pieces[1].x, 5);
  }
  {
    SCOPED_TRACE("the element clip list cut to the clip box");
    figure_style st{};
    st.flags = kStyleElementBoxes;
    int32_t list[8] = {0, 3, 0, 1, 4, 7, 6, 7};  // x0, x1, y0, y1 each
    st.clip_rects = list, st.clip_count = 2;
    st.clip_bounds[0] = 2, st.clip_bounds[1] = 5, st.clip_bounds[2] = 0, st.clip_bounds[3] = 7;
    TestSurface t(32, 8, 8);
    blit_mask(&m.d, &t.d, {0, 0, 8, 8}, &st, red);
    EXPECT_EQ(drawn(t), "..##..../..##..../......../......../......../......../....##../....##../");
  }
  {
    SCOPED_TRACE("the shaped region weighs each pixel by its byte");
    show({{0, 0, 8, 8}});
    TestSurface t(32, 8, 8);
    uint8_t row2[4] = {0, 128, 255, 255}, row3[4] = {255, 255, 255, 0};
    uint8_t* rows[2] = {row2, row3};
    coverage_mask shape{2, 5, 2, 3, rows};
    t.d.clip_region = &shape;
    blit_mask(&m.d, &t.d, {0, 0, 8, 8}, nullptr, red);
    t.d.clip_region = nullptr;
    EXPECT_EQ(drawn(t), "......../......../...+##../..###.../......../......../......../......../");
    EXPECT_EQ(t.at(3, 2)[3], 128);
  }
}

TEST_F(Masks, FaceEffectsAndOffsetsBeyondTheMask) {
  TestSurface m(8, 8, 8);
  paint(m, 2, 2, 6, 6);
  TestSurface t(32, 8, 8);
  mask_blit face{rgb(255, 255, 255)};
  face.second_colour = rgb(0, 0, 0);
  face.mask_dx = face.mask_dy = 1;
  face.strength = 255;
  blit_mask(&m.d, &t.d, {0, 0, 8, 8}, nullptr, face);
  EXPECT_TRUE(std::all_of(t.buffer.begin(), t.buffer.end(), [](uint8_t b) { return b == 0 || b == TestSurface::kGuardByte; }))
      << "strength 255 leaves nothing of a face effect";
  face.strength = 0;
  blit_mask(&m.d, &t.d, {0, 0, 8, 8}, nullptr, face);
  EXPECT_EQ(t.px32(1, 1), 0xFEFFFFFFu) << "where the mask leads, the first colour";
  EXPECT_EQ(t.px32(6, 6), 0xFE000000u) << "where the shifted mask leads, the second";
  EXPECT_EQ(t.px32(3, 3), 0u);
  // Offsets far outside the mask read nothing and write nowhere outside.
  TestSurface u(32, 8, 8);
  mask_blit far{rgb(255, 0, 0)};
  far.mask_dx = 1 << 30, far.mask_dy = -(1 << 30);
  blit_mask(&m.d, &u.d, {-5, -5, 100, 100}, nullptr, far);
  EXPECT_EQ(u.px32(3, 3), 0u);
  EXPECT_EQ(u.buffer.back(), TestSurface::kGuardByte);
}

TEST_F(Masks, InvertMask) {
  uint8_t b[3] = {0, 100, 255};
  invert_mask(b, 3);
  EXPECT_EQ(b[0], 255); EXPECT_EQ(b[1], 155); EXPECT_EQ(b[2], 0);
}

TEST_F(Masks, ClipRectangles) {
  struct Case {
    QeRect a, b;
    int want;
    int32_t x0, y0, x1, y1;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, 5, 5, 9, 9},
      {{0, 0, 10, 10}, {10, 0, 5, 5}, 0, 0, 0, 0, 0},    // touching only
      {{-5, -5, 10, 10}, {-5, -5, 100, 100}, 1, 0, 0, 4, 4},
      {{30, 30, 5, 5}, {30, 30, 5, 5}, 0, 0, 0, 0, 0},   // outside the surface
  };
  for (const Case& c : cases) {
    TestSurface s(32, 20, 20);
    EXPECT_EQ(set_clip_rect(&s.d, c.a, c.b), c.want);
    if (c.want) {
      EXPECT_EQ(s.d.clip_x0, c.x0); EXPECT_EQ(s.d.clip_y0, c.y0);
      EXPECT_EQ(s.d.clip_x1, c.x1); EXPECT_EQ(s.d.clip_y1, c.y1);
    }
  }
}

TEST_F(Masks, BlendFromTransparency) {
  struct Case {
    int bits;
    int16_t mode;
    bool has;
    int32_t t;
    bool marker, inverted;
    int16_t want_mode, want_alpha;
  } cases[] = {
      {32, kModeAlpha, true, 0, false, false, kModeCopy, 255},
      {32, kModeCopy, true, 128, true, false, kModeAlpha, 127},
      {32, kModeCopy, true, 128, false, false, kModeAlpha, 126},
      {32, kModeCopy, true, 100, false, true, kModeAlpha, 100},
      {32, kModeCopy, false, 0, false, false, kModeCopy, 255},
      {8, kModeCopy, true, 128, false, false, kModeCopy, 255},       // below 15 bits: opaque
      {32, kModeXor, true, 128, false, false, kModeXor, 77},         // exclusive or: untouched
      {32, kModePixelList, true, 128, false, false, kModePixelList, 126},
  };
  for (const Case& c : cases) {
    TestSurface s(c.bits, 4, 4);
    s.d.draw_mode = c.mode, s.d.alpha = 77;
    if (c.inverted) s.d.pixel_flags |= kInvertedTransparency;
    alpha_marker_mode = c.marker;
    set_blend_from_transparency(&s.d, c.has ? &c.t : nullptr);
    EXPECT_EQ(s.d.draw_mode, c.want_mode) << c.t;
    EXPECT_EQ(s.d.alpha, c.want_alpha) << c.t;
  }
}

TEST_F(Masks, RefreshRectanglesMerge) {
  QeRect* list = nullptr;
  int32_t n = 0;
  list = add_refresh_rect({0, 0, 10, 10}, list, &n);
  list = add_refresh_rect({0, 0, 0, 5}, list, &n);  // empty: ignored
  EXPECT_EQ(n, 1);
  list = add_refresh_rect({2, 2, 4, 4}, list, &n);  // inside the first
  EXPECT_EQ(n, 1);
  list = add_refresh_rect({100, 100, 5, 5}, list, &n);
  EXPECT_EQ(n, 2);
  mem_free(list);
}

TEST_F(Masks, RasterRecordsCopyTheirPoints) {
  path_point p[2] = {{1, 2}, {3, 4}};
  const int32_t values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  raster_record* r = make_raster_record(p, 2, values);
  ASSERT_NE(r, nullptr);
  p[0].x = 99;
  EXPECT_EQ(r->points[0].x, 1);
  EXPECT_EQ(r->values[8], 9);
  free_raster_record(r);
  testing::internal::CaptureStderr();
  mem_inject_failures(1, 1);
  EXPECT_EQ(make_raster_record(p, 2, values), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("calloc(size="), std::string::npos);
}

}  // namespace
}  // namespace qe::test
