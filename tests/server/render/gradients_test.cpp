// The ramp of the current gradient record: shapes, swaps, highlight, dithering,
// window vertices, reuse of the record, and the gradient attributes of objects.
#include "server/render/gradients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/render/server_palette.h"
#include "server/vector/standin_raster.h"
#include "server/win32/display_open.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

constexpr int32_t grey(int v) { return int32_t(uint32_t(v) << 24 | uint32_t(v) << 16 | uint32_t(v) << 8); }

class Gradients : public RasterTest {
 protected:
  void TearDown() override {
    for (int f : {97, 119, 120, 121, 176, 211}) clear_state_flag(f);
    gradient_highlight = gradient_reverse = 0;
    free_gradient(current_gradient);
    cur_shadow_display = nullptr;
    RasterTest::TearDown();
  }
  // Red channel of the ramp, entry by entry.
  static std::vector<int> reds(int32_t n) {
    std::vector<int> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(current_gradient->ramp[4 * i + 2]);
    return v;
  }
};

TEST_F(Gradients, ShapesFollowTheirRampTables) {
  ASSERT_EQ(gradient_fill(grey(0), grey(255), 0, 0, 1, 4, 1), 4);
  EXPECT_EQ(reds(4), (std::vector<int>{0, 63, 127, 191}));

  // Shape 2 swaps the colours and rises over half the length, then falls.
  gradient_fill(grey(0), grey(200), 0, 0, 1, 6, 2);
  EXPECT_EQ(reds(6), (std::vector<int>{200, 134, 67, 0, 66, 133}));

  // Shape 4 rises over 5 entries when half the length exceeds 10.
  gradient_fill(grey(0), grey(100), 0, 0, 1, 30, 4);
  const std::vector<int> r4 = reds(30);
  EXPECT_EQ(r4[0], 0);
  EXPECT_EQ(r4[4], 80);
  EXPECT_EQ(r4[5], 100);
  EXPECT_EQ(r4[29], 100 - 100 * 24 / 25);

  // Shape 3: rise over 8, flat at `to` in between, fall over the last 8.
  gradient_fill(grey(255), grey(0), 0, 0, 1, 40, 3);
  const int to = current_gradient->to_color == grey(255) ? 255 : 0;
  EXPECT_EQ(to, 255) << "shape 3 swaps the colours";
  const std::vector<int> r3 = reds(40);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r3[size_t(i)], 255 * i / 8) << i;
  for (int i = 8; i < 32; ++i) EXPECT_EQ(r3[size_t(i)], 255) << i;
  for (int i = 33; i < 40; ++i) EXPECT_LT(r3[size_t(i)], r3[size_t(i - 1)]) << i;
  EXPECT_EQ(current_gradient->ramp[3], 255) << "the opacity byte is draw_alpha";
}

TEST_F(Gradients, SwapsAndDirection) {
  struct Case {
    const char* name;
    int32_t flags;
    int state_flag;
    int32_t reverse;
    int first;
  } cases[] = {
      {"plain", 1, -1, 0, 10},
      {"flag 0x10", 0x11, -1, 0, 250},
      {"gradient_reverse", 1, -1, 1, 250},
      {"state flag 211", 1, 211, 0, 250},
      {"any of them swaps once", 0x11, 211, 1, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gradient_reverse = c.reverse;
    if (c.state_flag >= 0) set_state_flag(c.state_flag);
    gradient_fill(grey(10), grey(250), 0, 0, 1, 8, c.flags);
    EXPECT_EQ(current_gradient->ramp[2], c.first);
    if (c.state_flag >= 0) clear_state_flag(c.state_flag);
  }
  gradient_reverse = 0;
  // Along x the length is the width, and window vertices are made for flag 0x20.
  screen_target.window_x = 5;
  EXPECT_EQ(gradient_fill(grey(0), grey(90), 20, 0, 10, 3, 0x21), 3);
  EXPECT_EQ(current_gradient->flags & kGradientHorizontal, kGradientHorizontal);
  EXPECT_EQ(reds(10)[9], 81);
  ASSERT_EQ(current_gradient->vertex_count, 3);
  EXPECT_EQ(current_gradient->vertices[0].x, 15);
  EXPECT_EQ(current_gradient->vertices[1].x, 24);
  EXPECT_EQ(current_gradient->vertices[2].x, 25);
  EXPECT_EQ(current_gradient->vertices[1].red, 81 << 8);
  EXPECT_EQ(current_gradient->rects[1].first, 1u);
  EXPECT_EQ(current_gradient->rects[1].second, 2u);
  set_state_flag(kFlagGradientAlongX);
  gradient_fill(grey(0), grey(90), 0, 0, 6, 3, 1);
  EXPECT_EQ(current_gradient->flags & kGradientHorizontal, kGradientHorizontal);
  EXPECT_EQ(current_gradient->vertices, nullptr) << "vertices only for flag 0x20";
  EXPECT_EQ(reds(6)[5], 75);
}

TEST_F(Gradients, HighlightLightensTheLeadingEntries) {
  gradient_fill(grey(100), grey(100), 0, 0, 1, 10, 1);
  const std::vector<int> plain = reds(10);
  gradient_highlight = 3;
  gradient_fill(grey(100), grey(100), 0, 0, 1, 10, 1);
  const std::vector<int> lit = reds(10);
  EXPECT_EQ(current_gradient->highlight, 3);
  EXPECT_GT(lit[0], lit[1]);
  EXPECT_GT(lit[1], lit[2]);
  EXPECT_GT(lit[2], plain[2]);
  EXPECT_EQ(lit[3], plain[3]);
  // A highlight as long as the ramp is ignored.
  gradient_highlight = 10;
  gradient_fill(grey(100), grey(100), 0, 0, 1, 10, 1);
  EXPECT_EQ(reds(10), plain);
}

TEST_F(Gradients, DitherOnSixteenBitSurfaces) {
  TestSurface s(16, 4, 4);
  cur_shadow_display = &s.d;
  gradient_fill(grey(0), grey(64), 0, 0, 1, 64, 1);
  const gradient_record& g = *current_gradient;
  ASSERT_NE(g.dither, nullptr);
  ASSERT_NE(g.ramp_copy, nullptr);
  int dithered = 0;
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(g.ramp[4 * i + 2] & 7, 0) << "cut to five bits: " << i;
    EXPECT_EQ(g.ramp_copy[4 * i + 2] & 7, 0) << i;
    if (g.dither[i]) {
      ++dithered;
      EXPECT_GT(g.ramp[4 * i + 2], g.ramp_copy[4 * i + 2]) << "steps towards the next level: " << i;
    }
  }
  EXPECT_GT(dithered, 32);
  // The levels within one run rise: more pixels of the next colour further on.
  EXPECT_EQ(g.dither[8], 0);
  EXPECT_NE(g.dither[12], 0);

  cur_shadow_display = nullptr;
  gradient_fill(grey(0), grey(64), 0, 0, 1, 64, 1);
  EXPECT_EQ(current_gradient->dither, nullptr) << "no dither at 32 bits";
  // A long ramp with a flat start is dithered at any depth, without the cut.
  gradient_fill(grey(0), grey(10), 0, 0, 1, 600, 1);
  ASSERT_NE(current_gradient->dither, nullptr);
  EXPECT_EQ(current_gradient->ramp[4 * 599 + 2], 9);
}

TEST_F(Gradients, TheRecordIsReusedWhileLongEnough) {
  gradient_fill(grey(0), grey(90), 0, 0, 1, 50, 1);
  gradient_record* first = current_gradient;
  EXPECT_EQ(first->capacity, 50);
  gradient_fill(grey(0), grey(90), 3, 4, 1, 20, 1);
  EXPECT_EQ(current_gradient, first);
  EXPECT_EQ(current_gradient->y, 4);
  EXPECT_EQ(current_gradient->h, 20);
  gradient_fill(grey(0), grey(90), 0, 0, 1, 80, 1);
  EXPECT_EQ(current_gradient->capacity, 80);
  free_gradient(current_gradient);
  EXPECT_EQ(current_gradient, nullptr);
  free_gradient(nullptr);
}

TEST_F(Gradients, NothingIsPreparedForBadLengthsOrUnderFlag176) {
  EXPECT_EQ(gradient_fill(grey(0), grey(90), 0, 0, 1, 0, 1), 0);
  EXPECT_EQ(gradient_fill(grey(0), grey(90), 0, 0, 1, -5, 1), 0);
  EXPECT_EQ(gradient_fill(grey(0), grey(90), 0, 0, -3, 5, 0x21), 0);
  EXPECT_EQ(current_gradient, nullptr);
  set_state_flag(kFlagGradientEdges);
  EXPECT_EQ(gradient_fill(grey(0), grey(90), 0, 0, 1, 5, 1), 0);
  EXPECT_EQ(current_gradient, nullptr);
  clear_state_flag(kFlagGradientEdges);
  // A huge box gets a ramp of a bounded length.
  EXPECT_EQ(gradient_fill(grey(0), grey(90), 0, 0, 1, INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(current_gradient->capacity, 1 << 20);
  free_gradient(current_gradient);
  // A failed allocation leaves no record and reports.
  mem_inject_failures(1);
  EXPECT_EQ(gradient_fill(grey(0), grey(90), 0, 0, 1, 5, 1), 0);
  EXPECT_EQ(current_gradient, nullptr);
  EXPECT_EQ(error_word, kAllocErrorWord);
}

TEST_F(Gradients, ObjectAttributesSetTheStateFlags) {
  struct Case {
    uint8_t byte;
    std::vector<int> flags;
    int32_t c1, c2;
  } cases[] = {
      {0x00, {}, 5, 9},         // no attributes: nothing changes
      {0x10, {}, 5, 5},         // low nibble 0: colour 2 becomes colour 1
      {0x01, {}, 5, 9},
      {0x02, {120}, 5, 9},
      {0x03, {121}, 5, 9},
      {0x04, {119}, 5, 9},
      {0x24, {119, 97}, 5, 9},
      {0x12, {120}, 9, 5},      // 0x10 swaps on deep displays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte));
    obj_rec o{};
    o.ext_data[3] = c.byte;
    int32_t c1 = 5, c2 = 9;
    EXPECT_EQ(apply_gradient_attributes(&o, &c1, &c2), c.byte);
    for (int f : {97, 119, 120, 121}) {
      const bool want = std::find(c.flags.begin(), c.flags.end(), f) != c.flags.end();
      EXPECT_EQ(test_state_flag(f) != 0, want) << f;
    }
    EXPECT_EQ(c1, c.c1);
    EXPECT_EQ(c2, c.c2);
    EXPECT_EQ(gradient_state_shape() & kGradientHorizontal, test_state_flag(97) ? 0x20 : 0);
    reset_gradient_attributes();
    for (int f : {97, 119, 120, 121}) EXPECT_FALSE(test_state_flag(f));
  }
  EXPECT_EQ(apply_gradient_attributes(nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace qe::test
