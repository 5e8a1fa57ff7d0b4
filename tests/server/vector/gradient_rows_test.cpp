// Rows of the current gradient on software surfaces and on the window.
#include <vector>

#include "platform/gfx.h"
#include "server/render/server_palette.h"
#include "server/render/gradient_record.h"
#include "server/vector/gradient_rows.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/windows.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

// A gradient of `steps` steps: step i is (i * 10, 100 + i, 200 - i); second table grey.
struct TestGradient {
  gradient_record g{};
  std::vector<uint8_t> ramp, second, hatch;
  TestGradient(int steps, bool horizontal, int32_t x, int32_t y, int32_t h) {
    for (int i = 0; i < steps; ++i) {
      ramp.insert(ramp.end(), {uint8_t(200 - i), uint8_t(100 + i), uint8_t(i * 10), 255});
      second.insert(second.end(), {50, 50, 50, 255});
    }
    hatch.assign(size_t(steps), 0);
    g.capacity = steps;
    g.flags = horizontal ? kGradientHorizontal : 0;
    g.ramp = ramp.data();
    g.x = x, g.y = y, g.h = h;
    current_gradient = &g;
  }
  void with_hatch(uint8_t style) {
    std::fill(hatch.begin(), hatch.end(), style);
    g.dither = hatch.data();
    g.ramp_copy = second.data();
  }
  ~TestGradient() { current_gradient = nullptr; }
  static uint32_t step(int i) { return bgra(i * 10, 100 + i, 200 - i, 255); }
};

class GradientRows : public RasterTest {
 protected:
  void TearDown() override {
    cur_shadow_display = nullptr;
    RasterTest::TearDown();
  }
};

TEST_F(GradientRows, VerticalRowsTakeTheirStepClampedAtBothEnds) {
  TestGradient t(5, false, 0, 2, 5);  // row y takes step 2 + 5 - y - 1 = 6 - y
  TestSurface s(32, 8, 12);
  struct Case {
    int32_t y;
    int step;
  } cases[] = {{6, 0}, {9, 0}, {4, 2}, {2, 4}, {0, 4}};
  for (const Case& c : cases) {
    surface_gradient_fill(&s.d, c.y, 1, 5);
    EXPECT_EQ(s.px32(1, c.y), TestGradient::step(c.step)) << c.y;
    EXPECT_EQ(s.px32(5, c.y), TestGradient::step(c.step)) << c.y;
    EXPECT_EQ(s.px32(6, c.y), 0u) << c.y;
  }
}

TEST_F(GradientRows, HorizontalRowsTakeOneStepPerPixel) {
  TestGradient t(6, true, 2, 0, 0);
  TestSurface s(32, 12, 4);
  draw_alpha = 77;
  surface_gradient_fill(&s.d, 1, 0, 12);
  for (int32_t x = 0; x < 12; ++x) {
    const int step = std::clamp(x - 2, 0, 5);
    const uint32_t want = (TestGradient::step(step) & 0xFFFFFF) | 77u << 24;
    EXPECT_EQ(s.px32(x, 1), want) << x;
  }
}

TEST_F(GradientRows, HorizontalRowsOnEveryDepth) {
  TestGradient t(4, true, 0, 0, 0);
  for (int bits : {8, 16, 24}) {
    TestSurface s(bits, 8, 2);
    surface_gradient_fill(&s.d, 0, 0, 8);
    EXPECT_NE(s.pixel(3, 0), 0u) << bits;  // 8 and 16 bits go through the pixel routine
    EXPECT_EQ(s.pixel(3, 1), 0u) << bits;
  }
  TestSurface s(24, 8, 2);
  surface_gradient_fill(&s.d, 0, 0, 8);
  EXPECT_EQ(s.px24(1, 0), TestGradient::step(1) & 0xFFFFFF);
}

TEST_F(GradientRows, AlphaModeBlendsAndTheMaskWeighs) {
  TestGradient t(4, true, 0, 0, 0);
  TestSurface s(32, 8, 2);
  s.fill32(bgra(0, 0, 0, 255));
  s.d.draw_mode = kModeAlpha;
  s.d.alpha = 255;
  uint8_t row[4] = {255, 0, 128, 255};
  uint8_t* rows[1] = {row};
  coverage_mask m{0, 3, 1, 1, rows};
  s.d.clip_region = &m;
  surface_gradient_fill(&s.d, 1, 0, 8);
  EXPECT_EQ(s.px32(1, 1), bgra(0, 0, 0, 255));
  EXPECT_EQ(s.px32(4, 1), bgra(0, 0, 0, 255));  // outside the mask
  EXPECT_NEAR(double(s.px32(2, 1) >> 8 & 0xFF), 101.0 / 2, 2.0);
  EXPECT_EQ(s.d.alpha, 255);
  EXPECT_EQ(s.d.draw_mode, kModeAlpha);
  surface_gradient_fill(&s.d, 0, 0, 8);  // row outside the mask
  EXPECT_EQ(s.px32(0, 0), bgra(0, 0, 0, 255));
}

TEST_F(GradientRows, HatchStyleTwoAlternatesTheTables) {
  TestGradient t(3, false, 0, 0, 3);
  t.with_hatch(2);
  TestSurface s(32, 8, 3);
  surface_gradient_fill(&s.d, 1, 0, 8);  // step 1
  for (int32_t x = 0; x < 8; ++x)
    EXPECT_EQ(s.px32(x, 1), x % 2 == 0 ? TestGradient::step(1) : bgra(50, 50, 50, 255)) << x;
}

TEST_F(GradientRows, HorizontalHatchUsesThePatternRow) {
  TestGradient t(8, true, 0, 0, 4);
  t.with_hatch(6);  // 1000 0000 1000 0000: only row step 0 and 8 on
  TestSurface s(32, 8, 4);
  surface_gradient_fill(&s.d, 3, 0, 8);  // pattern row (0 + 4 - 3 - 1) = 0: on
  surface_gradient_fill(&s.d, 2, 0, 8);  // pattern row 1: off
  EXPECT_EQ(s.px32(5, 3), TestGradient::step(5));
  EXPECT_EQ(s.px32(5, 2), bgra(50, 50, 50, 255));
}

TEST_F(GradientRows, RowsOnTheWindowWithoutASurface) {
  TestGradient t(10, true, 4, 0, 0);
  auto target = platform::Surface::create(platform::PixelFormat::Xrgb8888, {40, 50});
  auto reference = platform::Surface::create(platform::PixelFormat::Xrgb8888, {40, 50});
  platform::Canvas canvas(*target), ref(*reference);
  screen_target.window_dc = &canvas;
  screen_target.window_x = 2;
  screen_target.window_height = 50;
  surface_gradient_fill(nullptr, 20, 6, 8);
  // The two-vertex ramp from step 2 to step 9 at row 50 - 20.
  ref.gradient_fill({4, 30, 20 * 256, 102 * 256, 198 * 256, 0}, {12, 31, 90 * 256, 109 * 256, 191 * 256, 0},
                    platform::GradientMode::Horizontal);
  for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(target->pixel({x, 30}), reference->pixel({x, 30})) << x;
  EXPECT_NE(target->pixel({5, 30}) & 0xFFFFFF, 0u);
  EXPECT_EQ(target->pixel({5, 29}) & 0xFFFFFF, 0u);
  // Per pixel, each its own step.
  screen_target.per_pixel = true;
  surface_gradient_fill(nullptr, 10, 6, 3);
  EXPECT_EQ(target->pixel({4, 40}) & 0xFFFFFF, 0x1466C6u);  // step 2
  // Rows outside the valid range are skipped.
  screen_target.first_row = 15;
  surface_gradient_fill(nullptr, 12, 6, 3);
  EXPECT_EQ(target->pixel({4, 38}) & 0xFFFFFF, 0u);
}

TEST_F(GradientRows, VerticalRowsOnTheWindowAreLinesInEntryZero) {
  const char* argv[] = {"Sarvint9", "-vga=800x600"};
  ASSERT_EQ(open_display(2, const_cast<char**>(argv)), 0);
  const platform::WindowId w = OpenWindow(0, 0, 50, 50, 0, kModeNormal, nullptr, 0);
  ASSERT_EQ(select_window_dc(w), 1);
  TestGradient t(4, false, 0, 0, 4);
  const auto saved = server_palette().entries[0];
  line_state().color = 7;
  surface_gradient_fill(nullptr, 1, 3, 5);  // step 2
  EXPECT_EQ(line_state().color, 0);  // the line colour is entry 0
  platform::Display& d = *screen_state().display;
  d.flush();
  const platform::Rect client = *d.client_rect(w);
  auto row = d.read_screen(platform::Rect::from_xywh(client.left, client.top + 48, 10, 1));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->pixel({2, 0}) & 0xFFFFFF, 0u);
  EXPECT_EQ(row->pixel({3, 0}) & 0xFFFFFF, 0x1466C6u);  // step 2 through entry 0
  EXPECT_EQ(row->pixel({7, 0}) & 0xFFFFFF, 0x1466C6u);
  EXPECT_EQ(row->pixel({8, 0}) & 0xFFFFFF, 0u) << "the far end is left out";
  server_palette().entries[0] = saved;
  close_display();
}

TEST_F(GradientRows, TheShadowDisplayStandsInForAnAbsentSurface) {
  TestGradient t(4, false, 0, 0, 4);
  TestSurface s(32, 8, 4);
  cur_shadow_display = &s.d;
  surface_gradient_fill(nullptr, 3, 0, 2);
  EXPECT_EQ(s.px32(1, 3), TestGradient::step(0));
}

TEST_F(GradientRows, FarRowsAndRunsStayInside) {
  const int32_t far = 1 << 30;
  TestGradient t(4, true, -far, 0, 4);
  for (int bits : {8, 16, 24, 32})
    for (int hatch : {0, 2}) {
      if (hatch) t.with_hatch(uint8_t(hatch));
      TestSurface s(bits, 8, 4);
      s.d.rows[0] = -int64_t(far);
      s.d.rows[3] = int64_t(s.d.pixels_size) - 4;
      for (int32_t y : {-far, -1, 0, 3, 4, far}) {
        surface_gradient_fill(&s.d, y, -far, 0x7FFFFFFF);
        surface_gradient_fill(&s.d, y, far, far);
        surface_gradient_fill(&s.d, y, 2, -5);
      }
      EXPECT_TRUE(s.guard_intact()) << bits;
    }
}

}  // namespace
}  // namespace qe::test
