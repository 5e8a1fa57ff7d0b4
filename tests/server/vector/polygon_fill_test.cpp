// Polygon fills: the rectangle short cut, winding rules, anti-aliased coverage rows,
// clip rectangles, wide work areas, masks and the measure-only pass.
#include <cmath>
#include <vector>

#include "server/objects/lookup.h"
#include "server/render/gradient_record.h"
#include "server/render/gradients.h"
#include "server/vector/lines.h"
#include "server/vector/polygon.h"
#include "server/vector/scratch.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

path_point P(int32_t x, int32_t y, uint8_t sub = 0) {
  path_point p{};
  p.x = x, p.y = y, p.subpath_flags = sub;
  return p;
}

using Rows = std::vector<std::vector<int>>;

Rows coverage_of(TestSurface& s) {
  Rows r;
  for (int32_t y = 0; y < s.d.height; ++y) {
    r.emplace_back();
    for (int32_t x = 0; x < s.d.width; ++x)
      r.back().push_back(s.d.bytes_per_pixel == 1 ? *s.at(x, y) : int(s.px32(x, y) >> 24));
  }
  return r;
}

class PolygonFill : public RasterTest {
 protected:
  void TearDown() override {
    clear_state_flag(208);
    clear_state_flag(258);
    clear_state_flag(260);
    gradient_flags = 0;
    RasterTest::TearDown();
  }
  static void fill(TestSurface& s, std::vector<path_point> p, uint32_t flags, uint32_t colour = 9,
                   const QeRect* clips = nullptr, int32_t n = 0) {
    fill_polygon(&s.d, p.data(), int32_t(p.size()), colour, flags, clips, n);
  }
};

TEST_F(PolygonFill, RectanglesFillTheirPixelsInEitherUnit) {
  const QeRect clip_sets[][2] = {{{0, 0, 40, 30}, {0, 0, 0, 0}}, {{0, 0, 8, 30}, {12, 5, 40, 3}}};
  for (int sub : {0, 1})
    for (int set = 0; set < 2; ++set) {
      TestSurface s(32, 40, 30);
      const int32_t k = sub ? 256 : 1;
      // x 5.5 .. 15.25, y 3 .. 9 in 1/256; whole pixels 5 .. 15, 3 .. 9.
      const int32_t x0 = sub ? 5 * 256 + 128 : 5, x1 = sub ? 15 * 256 + 64 : 15;
      fill(s, {P(x0, 3 * k), P(x1, 3 * k), P(x1, 9 * k), P(x0, 9 * k)}, sub ? kFillSubPixel : 0, rgb(1, 1, 1),
           clip_sets[set], set ? 2 : 1);
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
          bool in = x >= 5 && x <= 15 && y >= 3 && y <= 9;
          if (set) in = in && (x < 8 || (x >= 12 && y >= 5 && y < 8));
          EXPECT_EQ(s.px32(x, y) != 0, in) << sub << set << " " << x << "," << y;
        }
    }
}

TEST_F(PolygonFill, OverlapOfTwoSquaresByWindingRule) {
  for (uint32_t rule : {0u, kFillNonZero}) {
    TestSurface s(32, 20, 20);
    fill(s, {P(2, 2), P(10, 2), P(10, 10), P(2, 10, kSubpathEnd), P(6, 6), P(14, 6), P(14, 14), P(6, 14, kSubpathEnd)},
         rule);
    EXPECT_NE(s.px32(4, 4), 0u);
    EXPECT_NE(s.px32(12, 12), 0u);
    EXPECT_EQ(s.px32(8, 8) != 0, rule == kFillNonZero);
  }
}

TEST_F(PolygonFill, NothingForLowByte254OrZeroOpacity) {
  TestSurface s(32, 20, 20);
  const std::vector<path_point> tri{P(1, 1), P(15, 3), P(4, 16)};
  fill(s, tri, 0, 254);
  fill(s, tri, 0, rgb(200, 0, 0) | 254);
  s.d.draw_mode = kModeAlpha;
  s.d.alpha = 0;
  fill(s, tri, 0, rgb(200, 0, 0));
  EXPECT_EQ(s.changed_pixels(), 0);
}

TEST_F(PolygonFill, WithoutAntiAliasingCoverageSplitsAt128) {
  for (int f : {128, 129}) {
    TestSurface s(32, 30, 10);
    // Five points, so that the rectangle short cut does not apply.
    const int32_t x0 = 10 * 256 + f;
    fill(s, {P(x0, 512), P(20 * 256, 512), P(20 * 256, 2048), P(x0, 2048), P(x0, 1024)}, kFillSubPixel);
    EXPECT_EQ(s.px32(10, 4) != 0, f == 128) << f;  // coverage 256 - f
    EXPECT_NE(s.px32(11, 4), 0u);
    EXPECT_EQ(s.px32(9, 4), 0u);
  }
}

struct Golden {
  const char* name;
  std::vector<path_point> points;
  uint32_t flags;
  Rows want;
};

TEST_F(PolygonFill, AntiAliasedCoverageRows) {
  set_state_flag(208);
  const std::vector<path_point> star{P(1536, 0), P(2048, 3072), P(0, 1024), P(3072, 1024), P(1024, 3072, kSubpathEnd)};
  const Golden cases[] = {
      {"triangle", {P(256, 256), P(7 * 256, 2 * 256), P(3 * 256, 7 * 256)}, kFillSubPixel,
       {{0, 0, 0, 0, 0, 0, 0, 0},
        {0, 192, 192, 149, 107, 64, 21, 0},
        {0, 128, 255, 255, 255, 255, 154, 0},
        {0, 43, 255, 255, 255, 198, 6, 0},
        {0, 0, 213, 255, 230, 25, 0, 0},
        {0, 0, 128, 249, 57, 0, 0, 0},
        {0, 0, 43, 102, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0}}},
      {"star even-odd", star, kFillSubPixel,
       {{0, 0, 0, 0, 0, 21, 21, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 63, 63, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 106, 106, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 149, 149, 0, 0, 0, 0, 0},
        {128, 255, 255, 255, 255, 64, 64, 255, 255, 255, 255, 128},
        {0, 128, 255, 255, 255, 21, 21, 255, 255, 255, 128, 0},
        {0, 0, 128, 255, 235, 0, 0, 235, 255, 128, 0, 0},
        {0, 0, 0, 128, 192, 0, 0, 192, 128, 0, 0, 0},
        {0, 0, 0, 0, 76, 0, 0, 76, 0, 0, 0, 0},
        {0, 0, 0, 0, 149, 128, 128, 149, 0, 0, 0, 0},
        {0, 0, 0, 0, 191, 128, 128, 191, 0, 0, 0, 0},
        {0, 0, 0, 0, 106, 0, 0, 106, 0, 0, 0, 0}}},
      {"star non-zero", star, kFillSubPixel | kFillNonZero,
       {{0, 0, 0, 0, 0, 21, 21, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 63, 63, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 106, 106, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 149, 149, 0, 0, 0, 0, 0},
        {128, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 128},
        {0, 128, 255, 255, 255, 255, 255, 255, 255, 255, 128, 0},
        {0, 0, 128, 255, 255, 255, 255, 255, 255, 128, 0, 0},
        {0, 0, 0, 128, 255, 255, 255, 255, 128, 0, 0, 0},
        {0, 0, 0, 0, 155, 255, 255, 155, 0, 0, 0, 0},
        {0, 0, 0, 0, 149, 255, 255, 149, 0, 0, 0, 0},
        {0, 0, 0, 0, 191, 128, 128, 191, 0, 0, 0, 0},
        {0, 0, 0, 0, 106, 0, 0, 106, 0, 0, 0, 0}}},
      {"diamond", {P(384, 0), P(768, 384), P(384, 768), P(0, 384)}, kFillSubPixel,
       {{32, 192, 32, 0}, {192, 255, 192, 0}, {32, 192, 32, 0}, {0, 0, 0, 0}}},
  };
  for (const Golden& g : cases)
    for (int bits : {8, 32}) {
      SCOPED_TRACE(std::string(g.name) + " " + std::to_string(bits));
      TestSurface s(bits, int32_t(g.want[0].size()), int32_t(g.want.size()));
      fill(s, g.points, g.flags, bits == 8 ? 9 : rgb(10, 20, 30));
      EXPECT_EQ(coverage_of(s), g.want);
    }
}

TEST_F(PolygonFill, ASquareWithAHoleUnderBothRules) {
  for (uint32_t rule : {0u, kFillNonZero}) {
    TestSurface s(8, 10, 10);
    fill(s, {P(1, 1), P(9, 1), P(9, 9), P(1, 9, kSubpathEnd), P(3, 3), P(3, 7), P(7, 7), P(7, 3, kSubpathEnd)}, rule);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        const bool in = x >= 1 && x <= 8 && y >= 1 && y <= 8 && !(x >= 3 && x <= 6 && y >= 3 && y <= 6);
        EXPECT_EQ(*s.at(x, y), in ? 255 : 0) << rule << " " << x << "," << y;
      }
  }
}

TEST_F(PolygonFill, ThreeClipRectanglesEqualTheUnionOfThreeFills) {
  set_state_flag(208);
  const std::vector<path_point> tri{P(300, 200), P(9000, 2000), P(2000, 7000)};
  const QeRect clips[3] = {{0, 0, 12, 10}, {20, 0, 20, 40}, {5, 15, 10, 5}};
  TestSurface all(32, 40, 30), one(32, 40, 30);
  fill(all, tri, kFillSubPixel, rgb(1, 2, 3), clips, 3);
  for (const QeRect& c : clips) fill(one, tri, kFillSubPixel, rgb(1, 2, 3), &c, 1);
  EXPECT_EQ(all.buffer, one.buffer);
  EXPECT_GT(all.changed_pixels(), 30);
  TestSurface none(32, 40, 30);
  fill(none, tri, kFillSubPixel, rgb(1, 2, 3), clips, 0);
  EXPECT_EQ(none.changed_pixels(), 0);
}

TEST_F(PolygonFill, WideFillsMatchNarrowOnesShifted) {
  set_state_flag(208);
  // The same trapezoid edges, 500 and 2,500 pixels apart.
  auto trapezoid = [](int32_t width) {
    return std::vector<path_point>{P(10 * 256 + 77, 256), P((10 + width) * 256 + 13, 256),
                                   P((10 + width) * 256 + 900, 4000), P(10 * 256 - 300, 4000)};
  };
  TestSurface narrow(8, 2600, 18), wide(8, 2600, 18);
  fill(narrow, trapezoid(500), kFillSubPixel);
  fill(wide, trapezoid(2500), kFillSubPixel);
  for (int32_t y = 0; y < 18; ++y) {
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(*narrow.at(x, y), *wide.at(x, y)) << x << "," << y;
    for (int32_t x = 500; x < 520; ++x) EXPECT_EQ(*narrow.at(x, y), *wide.at(x + 2000, y)) << x << "," << y;
  }
}

TEST_F(PolygonFill, RepeatedWideFillsTakeTheirAreasFromThePool) {
  set_state_flag(208);
  reset_scratch_pool();
  TestSurface s(8, 2600, 8);
  const std::vector<path_point> tri{P(0, 0), P(2500 * 256, 256), P(300, 1800)};
  fill(s, tri, kFillSubPixel);
  const long after_first = scratch_allocations;
  for (int i = 0; i < 3; ++i) fill(s, tri, kFillSubPixel);
  EXPECT_EQ(scratch_allocations, after_first);
  release_scratch_buffer(-1, nullptr);
}

TEST_F(PolygonFill, AlphaPlaneTakesTheSpanCoverage) {
  set_state_flag(208);
  TestSurface s(32, 8, 4);
  std::vector<uint8_t> plane(32, 7);
  uint8_t* rows[4] = {&plane[0], &plane[8], &plane[16], &plane[24]};
  s.d.mask_rows = rows;
  fill(s, {P(256 + 64, 256), P(6 * 256, 256), P(6 * 256, 3 * 256), P(256 + 64, 3 * 256)}, kFillSubPixel,
       rgb(9, 9, 9));
  EXPECT_EQ(plane[8 + 1], 192);  // 192 of 256 units
  EXPECT_EQ(plane[8 + 3], 255);
  EXPECT_EQ(plane[8 + 6], 0);
  EXPECT_EQ(plane[0], 7);  // rows outside the fill keep theirs
  set_state_flag(260);
  s.fill32(bgra(0, 0, 0, 0));
  fill(s, {P(256 + 63, 256), P(6 * 256, 256), P(6 * 256, 3 * 256), P(256 + 63, 3 * 256)}, kFillSubPixel,
       rgb(9, 9, 9));
  EXPECT_EQ(s.px32(1, 1) >> 24, 192u);  // 193 with bit 0 cleared
  s.d.mask_rows = nullptr;
}

TEST_F(PolygonFill, MeasureOnlyGrowsTheChangedBoxAlone) {
  set_state_flag(258);
  for (bool shortcut : {true, false}) {
    TestSurface s(32, 20, 20);
    bounding_box box{100, -100, 100, -100};
    s.d.changed_box = &box;
    if (shortcut) fill(s, {P(2, 3), P(9, 3), P(9, 12), P(2, 12)}, 0);
    else fill(s, {P(2, 3), P(9, 5), P(4, 12)}, 0);
    EXPECT_EQ(s.changed_pixels(), 0);
    EXPECT_LE(box.x0, 2);
    EXPECT_GE(box.x1, 9);
    EXPECT_LE(box.y0, 3);
    EXPECT_GE(box.y1, 12);
  }
}

TEST_F(PolygonFill, ShapesWithoutAreaAreDrawnAsTheirEdgePixels) {
  TestSurface s(32, 20, 20);
  fill(s, {P(2, 2), P(12, 7)}, 0, rgb(255, 255, 255));
  EXPECT_GE(s.changed_pixels(), 10);
  EXPECT_NE(s.px32(2, 2), 0u);
  TestSurface flat(32, 20, 20);
  fill(flat, {P(2 * 256, 5 * 256 + 20), P(12 * 256, 5 * 256 + 40), P(7 * 256, 5 * 256 + 60)}, kFillSubPixel,
       rgb(255, 255, 255));
  EXPECT_GE(flat.changed_pixels(), 10);
}

TEST_F(PolygonFill, SixteenAndTwentyFourBitSpansInFullColour) {
  set_state_flag(208);
  for (int bits : {16, 24}) {
    TestSurface s(bits, 12, 12);
    fill(s, {P(256 + 100, 256), P(9 * 256, 2 * 256), P(3 * 256, 9 * 256)}, kFillSubPixel, rgb(255, 255, 255));
    int partial = 0;
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 12; ++x) partial += s.pixel(x, y) != 0 && s.pixel(x, y) != (bits == 16 ? 0xFFFFu : 0xFFFFFFu);
    EXPECT_EQ(partial, 0) << bits;
    EXPECT_GT(s.changed_pixels(), 15);
  }
}

TEST_F(PolygonFill, StateIsRestoredAfterAGradientFill) {
  // The figure's box is 0..11 both ways: a vertical ramp of 12 entries from red 200 to 20.
  gradient_flags = 1;
  gradient_second_colour = int32_t(rgb(20, 0, 0));
  TestSurface s(32, 12, 12);
  s.d.color = 5, s.d.line_width = 4, s.d.line_style = 3, s.d.draw_mode = kModeCopy, s.d.alpha = 77;
  const auto e0 = server_palette().entries[0], e1 = server_palette().entries[1];
  dash_gap_colour = 3;
  fill(s, {P(1, 1), P(10, 1), P(10, 9), P(5, 10), P(1, 9)}, 0, rgb(200, 0, 0));
  EXPECT_EQ(s.px32(3, 3), bgra(80, 0, 0, 255));  // entry 12 - 3 - 1 = 8: 200 - 180 * 8 / 12
  ASSERT_NE(current_gradient, nullptr);
  EXPECT_EQ(current_gradient->ramp[3], 77) << "the ramp carries the figure's opacity";
  EXPECT_EQ(s.d.color, 5);
  EXPECT_EQ(s.d.line_width, 4);
  EXPECT_EQ(s.d.line_style, 3);
  EXPECT_EQ(s.d.alpha, 77);
  EXPECT_EQ(server_palette().entries[0], e0);
  EXPECT_EQ(server_palette().entries[1], e1);
  EXPECT_EQ(dash_gap_colour, 255);
  TestSurface s24(24, 12, 12);
  fill(s24, {P(1, 1), P(10, 1), P(10, 9), P(5, 10), P(1, 9)}, 0, rgb(200, 0, 0));
  EXPECT_EQ(s24.px24(3, 3), 0x500000u);
  free_gradient(current_gradient);
  gradient_second_colour = 0;
}

TEST_F(PolygonFill, BadOutlinesStayInsideAndTakeNoTime) {
  const int32_t far = 1 << 30;
  for (int aa : {0, 1})
    for (int bits : {8, 16, 24, 32}) {
      if (aa) set_state_flag(208);
      else clear_state_flag(208);
      TestSurface s(bits, 24, 24);
      s.d.rows[23] = int64_t(far);
      fill(s, {}, 0);
      fill(s, {P(3, 3)}, 0);
      fill(s, {P(3, 3), P(9, 9)}, 0);
      fill(s, {P(-far, -far), P(far, -far / 2), P(far / 3, far)}, kFillSubPixel);
      fill(s, {P(-far, -far), P(far, -far / 2), P(far / 3, far)}, 0);
      fill(s, {P(-far, -far), P(far, -far), P(far, far), P(-far, far)}, 0);
      fill(s, {P(2, 2), P(20, 20), P(20, 2), P(2, 20)}, kFillNonZero);  // self-intersecting
      fill(s, {P(5, 5), P(10, 5), P(15, 5)}, 0);                          // no area
      std::vector<path_point> many(100000);
      for (int32_t i = 0; i < 100000; ++i) {
        const double a = i * 6.283185307 / 100000;
        many[i] = P(int32_t(12 * 256 + 3000 * std::cos(a)), int32_t(12 * 256 + 3000 * std::sin(a)));
      }
      fill(s, many, kFillSubPixel);
      EXPECT_TRUE(s.guard_intact()) << bits << aa;
    }
}

TEST_F(PolygonFill, AFailedWorkAreaDrawsNothingMore) {
  TestSurface s(32, 20, 20);
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  fill(s, {P(1, 1), P(15, 3), P(4, 16)}, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sarvint9: calloc(size=48) failed\n");
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_EQ(s.changed_pixels(), 0);
  // The row areas of a fill wider than the stack takes: points, edges and crossings are had,
  // the coverage sums are not.
  set_state_flag(208);
  TestSurface wide(8, 2600, 6);
  mem_inject_failures(1, 3);
  testing::internal::CaptureStderr();
  fill(wide, {P(0, 0), P(2500, 1), P(3, 5)}, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sarvint9: calloc(size=20024) failed\n");  // (2501 + 2) x 2 sums
  EXPECT_EQ(wide.changed_pixels(), 0);
  fill(wide, {P(0, 0), P(2500, 1), P(3, 5)}, 0);
  EXPECT_GT(wide.changed_pixels(), 1000);
}

}  // namespace
}  // namespace qe::test
