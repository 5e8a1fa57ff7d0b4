// Coverage pixel lists: opacity, bold, rotation, masks and each depth, and the window path.
#include <cstring>

#include "platform/gfx.h"
#include "server/objects/lookup.h"
#include "server/vector/coverage_pixels.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

class CoveragePixels : public RasterTest {};

TEST_F(CoveragePixels, ThirtyTwoBitCompositeByDestinationAlpha) {
  struct Case {
    const char* name;
    uint32_t before;
    int alpha;
    uint32_t after;
  } cases[] = {
      {"full coverage stores the colour", bgra(1, 1, 1, 0), 255, bgra(200, 100, 0, 255)},
      {"zero leaves", bgra(1, 2, 3, 4), 0, bgra(1, 2, 3, 4)},
      {"onto transparent", bgra(9, 9, 9, 0), 100, bgra(200, 100, 0, 100)},
      {"odd alpha onto transparent clears bit 0", bgra(9, 9, 9, 0), 101, bgra(200, 100, 0, 100)},
      {"onto opaque", bgra(0, 0, 100, 255), 128, bgra(100, 50, 49, 254)},
      {"onto half", bgra(0, 0, 0, 128), 128, bgra(133, 66, 0, 192)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface s(32, 4, 4);
    std::memcpy(s.at(1, 1), &c.before, 4);
    coverage_pixel p{1, 1, c.alpha};
    draw_coverage_pixels(&s.d, &p, 1, rgb(200, 100, 0), nullptr, 0);
    EXPECT_EQ(s.px32(1, 1), c.after);
  }
}

TEST_F(CoveragePixels, TextBackgroundReplacesTheDestination) {
  TestSurface s(32, 4, 4);
  s.fill32(bgra(0, 0, 0, 0));
  text_background_colour = int32_t(rgb(0, 0, 200));
  coverage_pixel p{2, 2, 128};
  draw_coverage_pixels(&s.d, &p, 1, rgb(200, 0, 0), nullptr, 0);
  // Against an opaque background, not the transparent destination.
  EXPECT_EQ(s.px32(2, 2), bgra(100, 0, 99, 254));
  text_background_colour = int32_t(rgb(0, 0, 0) | 254);
  draw_coverage_pixels(&s.d, &p, 1, rgb(200, 0, 0), nullptr, 0);
  EXPECT_EQ(s.px32(2, 2) >> 24, 254u - 0);  // the pixel itself is opaque now: blended onto it
}

TEST_F(CoveragePixels, OpacityScalesTheListInPlace) {
  TestSurface s(32, 4, 4);
  s.d.draw_mode = kModeAlpha;
  s.d.alpha = 128;
  coverage_pixel p[2] = {{0, 0, 255}, {1, 0, 200}};
  draw_coverage_pixels(&s.d, p, 2, rgb(10, 10, 10), nullptr, 0);
  EXPECT_EQ(p[0].alpha, 128);
  EXPECT_EQ(p[1].alpha, 100);
  s.d.alpha = 0;  // counts as the write alpha
  draw_alpha = 51;
  coverage_pixel q{0, 0, 255};
  draw_coverage_pixels(&s.d, &q, 1, rgb(10, 10, 10), nullptr, 0);
  EXPECT_EQ(q.alpha, 51);
}

TEST_F(CoveragePixels, BoldDrawsOneColumnRightFirst) {
  TestSurface s(32, 8, 8);
  s.d.draw_mode = kModePixelList;
  coverage_pixel p{3, 4, 255};
  draw_coverage_pixels(&s.d, &p, 1, 7, nullptr, 1);
  ASSERT_EQ(pixel_list.count, 2);
  EXPECT_EQ(pixel_list.entries[0].x, 4);
  EXPECT_EQ(pixel_list.entries[1].x, 3);
  EXPECT_EQ(pixel_list.entries[1].y, 4);
  EXPECT_EQ(p.x, 3);
}

TEST_F(CoveragePixels, MaskWeightsAndBoundsThePixels) {
  TestSurface s(32, 6, 4);
  s.fill32(bgra(0, 0, 0, 255));
  uint8_t row[2] = {255, 51};
  uint8_t* rows[1] = {row};
  coverage_mask m{2, 3, 1, 1, rows};
  s.d.clip_region = &m;
  coverage_pixel p[3] = {{2, 1, 255}, {3, 1, 255}, {4, 1, 255}};
  draw_coverage_pixels(&s.d, p, 3, rgb(255, 255, 255), nullptr, 1);
  EXPECT_EQ(p[0].alpha, 255);
  EXPECT_EQ(p[1].alpha, 51);
  EXPECT_EQ(p[2].alpha, 0);
  EXPECT_EQ(s.px32(2, 1), bgra(255, 255, 255, 255));
  EXPECT_EQ(s.px32(4, 1), bgra(0, 0, 0, 255));
}

TEST_F(CoveragePixels, RotationByRightAnglesKeepsWholePixels) {
  TestSurface s(32, 16, 16);
  s.d.draw_mode = kModePixelList;
  font_state().height = 30;
  rotation_record r{90000, 5 * 256, 5 * 256};
  coverage_pixel p[2] = {{6, 5, 200}, {5, 5, 100}};
  draw_coverage_pixels(&s.d, p, 2, 3, &r, 0);
  ASSERT_EQ(pixel_list.count, 2);
  EXPECT_EQ(pixel_list.entries[0].x, 5);
  EXPECT_EQ(pixel_list.entries[0].y, 6);
  EXPECT_EQ(pixel_list.entries[1].x, 5);
  EXPECT_EQ(pixel_list.entries[1].y, 5);
}

TEST_F(CoveragePixels, RotationSplitsAndMergesAboveFontHeightTwenty) {
  TestSurface s(32, 16, 16);
  rotation_record r{45000, 5 * 256 + 100, 5 * 256 + 100};
  coverage_pixel p[2] = {{6, 5, 255}, {6, 5, 255}};
  for (int32_t height : {12, 30}) {
    s.fill32(0);
    s.d.draw_mode = kModePixelList;
    font_state().height = height;
    pixel_list.count = 0;
    coverage_pixel q[2] = {p[0], p[1]};
    draw_coverage_pixels(&s.d, q, 2, 3, &r, 0);
    const int32_t n = pixel_list.count;
    int repeats = 0;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = i + 1; j < n; ++j)
        repeats += pixel_list.entries[i].x == pixel_list.entries[j].x &&
                   pixel_list.entries[i].y == pixel_list.entries[j].y;
    if (height > 20) {
      EXPECT_EQ(repeats, 0);
      for (int32_t i = 1; i < n; ++i) {
        const pixel_entry &a = pixel_list.entries[i - 1], &b = pixel_list.entries[i];
        EXPECT_TRUE(a.y < b.y || (a.y == b.y && a.x < b.x));
      }
    } else {
      EXPECT_GT(repeats, 0);  // the same pixel twice stays twice
    }
  }
}

TEST_F(CoveragePixels, RotatedAlphaIsSplitByFraction) {
  TestSurface s(32, 16, 16);
  s.fill32(bgra(0, 0, 0, 0));
  rotation_record r{180000, 5 * 256 + 128, 5 * 256};
  coverage_pixel p{5, 5, 255};
  // (0, 0) from the truncated centre turns to (0, 0) and moves by the exact centre: x + 1/2.
  draw_coverage_pixels(&s.d, &p, 1, rgb(255, 255, 255), &r, 0);
  EXPECT_EQ(s.px32(5, 5) >> 24, 126u);  // 255 x 127 x 255 / 65025, bit 0 cleared
  EXPECT_EQ(s.px32(6, 5) >> 24, 128u);
  EXPECT_EQ(s.px32(5, 6), 0u);
}

TEST_F(CoveragePixels, SixteenBitDrawsEveryPixelInFullColour) {
  TestSurface s(16, 4, 4);
  coverage_pixel p[3] = {{0, 0, 10}, {1, 0, 0}, {2, 0, 255}};
  draw_coverage_pixels(&s.d, p, 3, rgb(255, 0, 0), nullptr, 0);
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(s.px16(x, 0), 0xF800) << x;
  EXPECT_EQ(s.d.clip_on, 1);
}

TEST_F(CoveragePixels, TwentyFourBitBlendsByCoverage) {
  TestSurface s(24, 4, 4);
  coverage_pixel p[2] = {{0, 0, 128}, {1, 0, 0}};
  draw_coverage_pixels(&s.d, p, 2, rgb(255, 255, 255), nullptr, 0);
  EXPECT_EQ(s.px24(0, 0), 0x7F7F7Fu);
  EXPECT_EQ(s.px24(1, 0), 0xFFFFFFu);  // no coverage: the pixel routine in full colour
}

TEST_F(CoveragePixels, EightBitThresholdAndStamps) {
  {
    TestSurface s(8, 8, 8);
    s.d.clip_y1 = 5;
    coverage_pixel p[4] = {{1, 1, 127}, {2, 1, 128}, {3, 7, 255}, {4, 2, 255}};
    draw_coverage_pixels(&s.d, p, 4, 0x109, nullptr, 0);
    EXPECT_EQ(*s.at(1, 1), 0);
    EXPECT_EQ(*s.at(2, 1), 9);
    EXPECT_EQ(*s.at(3, 7), 0);  // above the top bound: skipped
    EXPECT_EQ(*s.at(4, 2), 9);  // and the list goes on
  }
  for (int stamp : {2, 3}) {
    TestSurface s(8, 9, 9);
    point_stamp = stamp;
    coverage_pixel p[2] = {{4, 4, 0}, {1, 4, 255}};
    draw_coverage_pixels(&s.d, p, 2, 5, nullptr, 0);
    EXPECT_EQ(s.changed_pixels(), stamp == 2 ? 9 : 17);
    EXPECT_EQ(*s.at(2, 4), stamp == 3 ? 5 : 0);
    EXPECT_EQ(*s.at(1, 4), 0);  // less than 2 pixels inside: nothing
  }
}

TEST_F(CoveragePixels, StateFlagStopsAllDrawing) {
  TestSurface s(32, 4, 4);
  set_state_flag(268);
  coverage_pixel p{1, 1, 255};
  draw_coverage_pixels(&s.d, &p, 1, rgb(1, 1, 1), nullptr, 0);
  clear_state_flag(268);
  EXPECT_EQ(s.changed_pixels(), 0);
}

TEST_F(CoveragePixels, WithoutADisplayPixelsGoToTheWindow) {
  auto surface = platform::Surface::create(platform::PixelFormat::Xrgb8888, {20, 100});
  ASSERT_TRUE(surface);
  platform::Canvas canvas(*surface);
  screen_target.window_dc = &canvas;
  screen_target.window_x = 2;
  screen_target.window_height = 100;
  coverage_pixel p[2] = {{5, 10, 1}, {6, 10, 0}};
  draw_coverage_pixels(nullptr, p, 2, rgb(255, 0, 0), nullptr, 0);
  EXPECT_EQ(surface->pixel({3, 90}) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(surface->pixel({4, 90}) & 0xFFFFFF, 0u);
}

TEST_F(CoveragePixels, FarPixelsWriteNothingOutside) {
  const int32_t far = 1 << 30;
  for (int bits : {8, 16, 24, 32}) {
    TestSurface s(bits, 4, 4);
    s.d.clip_on = 0;
    s.d.rows[3] = int64_t(far);
    coverage_pixel p[6] = {{-far, 0, 255}, {far, far, 255}, {0, -far, 200}, {3, 3, 255}, {4, 0, 128}, {0, 4, 128}};
    draw_coverage_pixels(&s.d, p, 6, rgb(1, 2, 3), nullptr, 1);
    rotation_record r{30000, far, -far};
    draw_coverage_pixels(&s.d, p, 6, rgb(1, 2, 3), &r, 1);
    EXPECT_TRUE(s.guard_intact()) << bits;
  }
}

}  // namespace
}  // namespace qe::test
