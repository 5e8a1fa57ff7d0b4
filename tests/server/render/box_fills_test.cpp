// Box fills on a window of the memory display: plain and gradient rows, rounded
// corners, shadings, shade rows, corner clearing and what the clip keeps out.
#include "server/render/box_fills.h"

#include <gtest/gtest.h>

#include <set>

#include "server/core/window_stack.h"
#include "server/render/arrows.h"
#include "server/render/frames.h"
#include "server/render/object_colors.h"
#include "tests/server/render/window_fixture.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

class BoxFills : public WindowTest {};

TEST_F(BoxFills, EqualColoursWithoutCornersAreAPlainFill) {
  const int32_t c = packed(20, 120, 200);
  fill_box(10, 10, 30, 20, c, c);
  fill_area(60, 10, 30, 20, c);
  for (int32_t y = 8; y < 32; ++y)
    for (int32_t x = 8; x < 42; ++x) ASSERT_EQ(pixel(x, y), pixel(x + 50, y)) << x << "," << y;
  // A negative width reaches left of x, as fill_area does.
  fill_box(120, 10, -10, 5, c, c);
  EXPECT_EQ(pixel(111, 12), c);
  EXPECT_EQ(pixel(120, 12), c);
  EXPECT_EQ(pixel(110, 12), white_);
  EXPECT_EQ(pixel(121, 12), white_);
}

TEST_F(BoxFills, VerticalGradientRunsFromTheTopRow) {
  const auto e0 = server_palette().entries[0], e1 = server_palette().entries[1];
  fill_box(10, 10, 20, 16, packed(0, 0, 0), packed(160, 80, 240));
  EXPECT_EQ(pixel(10, 25), packed(0, 0, 0)) << "colour 1 on top";
  EXPECT_EQ(pixel(29, 25), packed(0, 0, 0));
  EXPECT_EQ(pixel(15, 10), packed(150, 75, 225)) << "entry 15 of 16";
  EXPECT_EQ(pixel(15, 17), packed(80, 40, 120));
  EXPECT_EQ(pixel(15, 26), white_);
  EXPECT_EQ(pixel(30, 17), white_);
  EXPECT_EQ(server_palette().entries[0], e0) << "scratch entries written back";
  EXPECT_EQ(server_palette().entries[1], e1);
}

TEST_F(BoxFills, HorizontalGradientUnderFlag97) {
  set_state_flag(kFlagGradientAlongX);
  fill_box(10, 40, 10, 4, packed(0, 0, 0), packed(100, 200, 50));
  EXPECT_EQ(pixel(10, 41), packed(0, 0, 0)) << "colour 1 on the left";
  EXPECT_EQ(pixel(15, 41), packed(50, 100, 25));
  EXPECT_EQ(pixel(19, 43), packed(90, 180, 45));
  EXPECT_EQ(pixel(20, 41), white_);
  EXPECT_EQ(pixel(9, 41), white_);
}

TEST_F(BoxFills, CornerShapeInsetsTheCornerRows) {
  const int32_t c = packed(200, 0, 0);
  corner_shape = 5;  // the list of style 4: rows inset 3, 1, 1, 0
  fill_box(10, 10, 20, 20, c, c);
  struct Row {
    int32_t y, first;
  } rows[] = {{29, 13}, {28, 11}, {27, 11}, {26, 10}, {20, 10}, {13, 10}, {12, 11}, {11, 11}, {10, 13}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.y);
    EXPECT_EQ(pixel(r.first - 1, r.y), white_);
    EXPECT_EQ(pixel(r.first, r.y), c);
    const int32_t last = 29 - (r.first - 10);
    EXPECT_EQ(pixel(last, r.y), c);
    EXPECT_EQ(pixel(last + 1, r.y), white_);
  }
  // Square top-left and bottom-right corners keep their rows whole on that side.
  fill_area(0, 0, kW, kH, white_);
  corner_flags = kSquareTopLeft | kSquareBottomRight;
  fill_box(10, 10, 20, 20, c, c);
  EXPECT_EQ(pixel(10, 29), c);
  EXPECT_EQ(pixel(29, 29), white_);
  EXPECT_EQ(pixel(29, 10), c);
  EXPECT_EQ(pixel(10, 10), white_);
}

TEST_F(BoxFills, GradientStaysInsideTheClipAndItsPieces) {
  drawing_state().clip_on = 1;
  set_clip_xywh(20, 20, 10, 10);
  fill_box(0, 0, 60, 60, packed(0, 0, 0), packed(250, 250, 250));
  EXPECT_EQ(drawn_in(0, 0, 60, 60), 100);
  EXPECT_NE(pixel(20, 20), white_);
  EXPECT_NE(pixel(29, 29), white_);
  // An empty clip draws nothing.
  fill_area(0, 0, kW, kH, white_);
  set_clip_xywh(20, 20, 0, 0);
  fill_box(0, 0, 60, 60, packed(0, 0, 0), packed(250, 250, 250));
  drawing_state().clip_on = 0;
  reselect_clip();
  EXPECT_EQ(drawn_in(0, 0, 60, 60), 0);
}

TEST_F(BoxFills, NothingForEmptyBoxesOrNoColour) {
  fill_box(10, 10, 0, 20, packed(0, 0, 0), packed(9, 9, 9));
  fill_box(10, 10, 20, 0, packed(0, 0, 0), packed(9, 9, 9));
  corner_shape = 4;
  fill_box(10, 10, 20, 20, -1, -1);
  EXPECT_EQ(drawn_in(5, 5, 30, 30), 0);
}

TEST_F(BoxFills, LightenedFillNeedsItsFlagAndModes) {
  const int32_t c = packed(40, 80, 120);
  fill_box_lightened(10, 10, 10, 10, 0, 0, c);
  EXPECT_EQ(pixel(15, 19), c) << "plain without flag 110";
  set_state_flag(kFlagFillLightened);
  fill_box_lightened(30, 10, 10, 10, 1, 0, c);
  EXPECT_EQ(pixel(35, 19), c) << "plain with mode a 1";
  fill_box_lightened(50, 10, 10, 10, 0, 1, c);
  EXPECT_NE(pixel(55, 19), c) << "the top row takes the light shade";
  EXPECT_NE(pixel(55, 10), pixel(55, 19)) << "towards the colour at the bottom";
}

TEST_F(BoxFills, GradientLineIsOnePixelWide) {
  gradient_line(20, 10, 20, 19, packed(0, 0, 0), packed(200, 100, 0));
  EXPECT_EQ(pixel(20, 19), packed(0, 0, 0));
  EXPECT_EQ(pixel(20, 10), packed(180, 90, 0));
  EXPECT_EQ(pixel(19, 15), white_);
  EXPECT_EQ(pixel(21, 15), white_);
  EXPECT_EQ(pixel(20, 20), white_);
  // Equal colours draw a plain line.
  gradient_line(40, 10, 40, 19, packed(9, 9, 9), packed(9, 9, 9));
  EXPECT_EQ(pixel(40, 12), packed(9, 9, 9));
}

TEST_F(BoxFills, WhiteShadingUsesBandsOfASixth) {
  shaded_fill(10, 10, 20, 30, 15, 0);
  // From the top down: bands of 5 rows, the first white.
  EXPECT_EQ(pixel(15, 39), white_);
  EXPECT_EQ(pixel(15, 35), white_);
  const int32_t second = pixel(15, 34);
  EXPECT_NE(second, white_);
  EXPECT_EQ(pixel(15, 30), second);
  EXPECT_NE(pixel(15, 29), second);
  EXPECT_EQ(pixel(15, 10), packed(236, 236, 236));
  // Direction 2 starts at the bottom.
  shaded_fill(40, 10, 20, 30, 15, 2);
  EXPECT_EQ(pixel(45, 10), white_);
  EXPECT_EQ(pixel(45, 39), packed(236, 236, 236));
}

TEST_F(BoxFills, ColouredShadingFallsOrRisesBy26) {
  const auto e0 = server_palette().entries[0];
  shaded_fill(10, 10, 10, 26, packed(100, 10, 240), 0);
  EXPECT_EQ(pixel(12, 35), packed(100, 10, 240)) << "the top row is the colour";
  EXPECT_EQ(pixel(12, 10), packed(75, 1, 215));
  shaded_fill(30, 10, 10, 26, packed(100, 10, 240), 2);
  EXPECT_EQ(pixel(32, 10), packed(100, 10, 240)) << "direction 2: the bottom row";
  EXPECT_EQ(pixel(32, 35), packed(125, 35, 254));
  EXPECT_EQ(server_palette().entries[0], e0);
  // A huge shading draws only the rows that reach the screen.
  shaded_fill(50, -1000000000, 10, 2000000000, packed(100, 10, 240), 0);
  EXPECT_NE(pixel(55, 5), white_);
  fill_box(70, -1000000000, 10, 2000000000, packed(0, 0, 0), packed(250, 0, 0));
  gradient_line(85, -1000000000, 85, 1000000000, packed(0, 0, 0), packed(250, 0, 0));
  EXPECT_NE(pixel(75, 5), white_);
  EXPECT_NE(pixel(85, 5), white_);
}

TEST_F(BoxFills, ShadeRowsAndCorners) {
  int32_t row[10] = {-7, -7, -7, -7, -7, -7, -7, -7, -7, -7};
  make_shade_row(0, row);
  EXPECT_EQ(row[0], design_background());
  EXPECT_EQ(row[1], -7);
  make_shade_row(1, row);
  EXPECT_EQ(row[0], 78);
  make_shade_row(3, row);
  const ServerPalette& p = server_palette();
  EXPECT_EQ(row[1], row[2] == 0 ? 0 : p.shade_dark[size_t(row[2])]);
  EXPECT_EQ(row[0], row[1] == 0 ? 0 : p.shade_dark[size_t(row[1])]);
  make_shade_row(8, row);
  EXPECT_EQ(row[7], design_background()) << "entries above 6 keep the background";
  EXPECT_EQ(row[8], design_background());
  EXPECT_FALSE(test_state_flag(6));

  const int32_t c = packed(0, 90, 0);
  clear_box_corners(nullptr, 10, 10, 20, 20, 2, c);
  EXPECT_EQ(drawn_in(10, 10, 20, 20), 4 * 9);
  EXPECT_EQ(pixel(12, 12), c);
  EXPECT_EQ(pixel(13, 13), white_);
  EXPECT_EQ(pixel(27, 27), c);
}

TEST_F(BoxFills, CompoundDrawingLeavesAWindowAboveAlone) {
  set_state_flag(225);  // cover also under flat menus
  window_stack().clear();
  for (const QeRect& r : {QeRect{0, 0, kW, kH}, QeRect{50, 20, 30, 100}}) {
    window_rec w;
    w.x = r.x, w.y = r.y, w.w = r.w, w.h = r.h;
    w.display_state = 7;  // always shown
    window_stack().push_back(w);
  }
  current_window() = 0;
  corner_shape = 6;
  fill_box(10, 10, 180, 130, packed(0, 0, 0), packed(0, 250, 0));
  corner_shape = 0;
  draw_frame(20, 30, 100, 60, 8 | kSmoothCorners, packed(200, 0, 0), packed(0, 0, 200));
  draw_3d_frame({120, 40, 5, 3, 0, 0, packed(90, 90, 160), -1, -1}, 30, 95);
  draw_arrow_symbol({5, 60, 150, 30}, 2, kArrowRight, packed(200, 200, 0), 0, -1, 0);
  shaded_fill(40, 130, 60, 8, packed(100, 100, 250), 0);
  EXPECT_EQ(drawn_in(50, 20, 30, 100), 0) << "the window above is not drawn over";
  EXPECT_GT(drawn_in(10, 10, 40, 130), 40 * 130 - 40) << "its left neighbour is, but for the rounded corners";
  EXPECT_NE(pixel(80, 100), white_);
  EXPECT_NE(pixel(49, 100), white_);
  window_stack().clear();
  clear_state_flag(225);
}

TEST_F(BoxFills, ObjectBackgroundColours) {
  obj_rec o{};
  o.typ = QE_TEXT;
  o.ext_data[2] = 12, o.ext_data[3] = 0;
  EXPECT_EQ(object_bg_color(&o), 12);
  o.ext_data[2] = 0x34, o.ext_data[3] = 0x01;
  EXPECT_EQ(object_bg_color(&o), 0x134);
  o.typ = QE_GROUP_BOX;
  o.color = 9;
  EXPECT_EQ(object_bg_color(&o), 9);
  EXPECT_EQ(object_bg_color(nullptr), -1);
}

TEST_F(BoxFills, ShallowAndSixteenBitSurfaces) {
  // At 8 bits every gradient is a plain fill.
  TestSurface s8(8, 20, 20);
  cur_shadow_display = &s8.d;
  fill_box(0, 0, 20, 20, 5, 9);
  int fives = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) fives += *s8.at(x, y) == 5;
  EXPECT_EQ(fives, 400);
  // At 16 bits the steps of the 5-bit ramp are spread by a dither: a row between
  // two levels holds both.
  TestSurface s16(16, 32, 64);
  cur_shadow_display = &s16.d;
  fill_box(0, 0, 32, 64, packed(0, 0, 0), packed(0, 0, 64));
  ASSERT_NE(current_gradient, nullptr);
  ASSERT_NE(current_gradient->dither, nullptr);
  std::set<uint16_t> mixed;
  for (int32_t x = 0; x < 32; ++x) mixed.insert(s16.px16(x, 64 - 1 - 12));
  EXPECT_EQ(mixed.size(), 2u) << "entry 12 lies between two levels";
  std::set<uint16_t> flat;
  for (int32_t x = 0; x < 32; ++x) flat.insert(s16.px16(x, 64 - 1 - 8));
  EXPECT_EQ(flat.size(), 1u) << "entry 8 is a level of its own";
  EXPECT_TRUE(s16.guard_intact());
  cur_shadow_display = nullptr;
}

}  // namespace
}  // namespace qe::test
