// Frames, 3D rectangles and ring frames, bevels and rounded boxes, the 3D colours,
// arrows and the drop-down arrow, drawn into a window of the memory display (and a
// software surface where the pixels' coverage matters).
#include "server/render/frames.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>

#include "server/render/arrows.h"
#include "server/render/box_fills.h"
#include "server/vector/surface.h"
#include "tests/server/render/window_fixture.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

int32_t rgb_of_index(int32_t i) {
  const auto& e = server_palette().entries[size_t(i)];
  return packed(e[2], e[1], e[0]);
}

class FrameDrawing : public WindowTest {
 protected:
  const int32_t c1_ = packed(200, 0, 0), c2_ = packed(0, 0, 200);
};

TEST_F(FrameDrawing, StyleZeroIsAPlainRectangle) {
  draw_frame(10, 10, 20, 15, 0, c1_, c2_);
  struct Pixel {
    int32_t x, y, colour;
  } pixels[] = {
      {10, 15, c1_}, {20, 24, c1_}, {29, 15, c2_}, {20, 10, c2_},   // the four edges
      {10, 24, c1_}, {10, 10, c2_}, {29, 24, c2_}, {29, 10, c2_},   // corners: later edges on top
      {11, 11, white_}, {20, 20, white_}, {9, 15, white_}, {30, 15, white_},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  EXPECT_EQ(drawn_in(0, 0, 40, 40), 2 * 20 + 2 * 13);
}

TEST_F(FrameDrawing, StylesAbove23DrawStyle23) {
  draw_frame(10, 10, 60, 60, 30, c1_, c2_);
  draw_frame(100, 10, 60, 60, 23, c1_, c2_);
  for (int32_t y = 8; y < 72; ++y)
    for (int32_t x = 8; x < 72; ++x) ASSERT_EQ(pixel(x, y), pixel(x + 90, y)) << x << "," << y;
  EXPECT_EQ(pixel(10, 10), white_) << "a rounded corner";
}

TEST_F(FrameDrawing, RoundedCornersFollowTheList) {
  draw_frame(10, 10, 30, 30, 4, c1_, c1_);
  // Style 4, bottom-left: (3,0) ... (0,3) of the list, edges from 4 pixels on.
  for (auto [x, y] : {std::pair{13, 10}, std::pair{11, 11}, std::pair{10, 13}, std::pair{14, 10}, std::pair{10, 14}})
    EXPECT_EQ(pixel(x, y), c1_) << x << "," << y;
  for (auto [x, y] : {std::pair{10, 10}, std::pair{11, 10}, std::pair{10, 11}, std::pair{13, 13}})
    EXPECT_EQ(pixel(x, y), white_) << x << "," << y;
  // The top-right corner mirrors it.
  EXPECT_EQ(pixel(39, 39), white_);
  EXPECT_EQ(pixel(36, 39), c1_);
  EXPECT_EQ(pixel(38, 38), c1_);
  // A square corner flag draws the corner as two lines.
  corner_flags = kSquareBottomLeft;
  draw_frame(50, 10, 30, 30, 4, c1_, c2_);
  EXPECT_EQ(pixel(50, 11), c1_);
  EXPECT_EQ(pixel(51, 10), c2_);
  EXPECT_EQ(pixel(79, 10), white_);
  // Too small a box takes a smaller radius rather than overlapping corners.
  corner_flags = 0;
  draw_frame(100, 10, 4, 4, 23, c1_, c1_);
  EXPECT_GT(drawn_in(100, 10, 4, 4), 0);
  EXPECT_EQ(drawn_in(95, 5, 14, 5) + drawn_in(95, 14, 14, 5), 0);
}

TEST_F(FrameDrawing, SymbolPointsTurnWithTheirOrientation) {
  // Style 3's list from (2, 0) to (0, 2), its colour running from c1 to c2.
  const corner_list* l = fixed_corner_list(3);
  struct Case {
    int32_t orientation, first_x, first_y, last_x, last_y;
  } cases[] = {{0, 52, 50, 50, 52}, {1, 50, 48, 52, 50}, {2, 48, 50, 50, 48}, {3, 50, 52, 48, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    fill_area(0, 0, kW, kH, white_);
    draw_symbol_points(50, 50, l, c.orientation, c1_, c2_, 0);
    EXPECT_EQ(drawn_in(40, 40, 20, 20), 5);
    EXPECT_EQ(pixel(c.first_x, c.first_y), packed(167, 0, 33)) << "one step of six towards colour 2";
    EXPECT_EQ(pixel(c.last_x, c.last_y), packed(34, 0, 166));
  }
  // In pixel-list mode the points are recorded, not drawn.
  fill_area(0, 0, kW, kH, white_);
  set_draw_mode(kModePixelList);
  draw_symbol_points(50, 50, l, 0, c1_, c2_, 1);
  set_draw_mode(kModeCopy);
  EXPECT_EQ(pixel_list.count, 5);
  mem_free(pixel_list.entries);
  pixel_list = PixelList{};
  draw_symbol_points(50, 50, l, 4, c1_, c2_, 0);
  draw_symbol_points(50, 50, nullptr, 0, c1_, c2_, 0);
  EXPECT_EQ(drawn_in(40, 40, 20, 20), 0);
}

TEST_F(FrameDrawing, FirstColourFromTheSecondsLightShade) {
  corner_flags = kLightFirstColour;
  draw_frame(10, 10, 20, 20, 0, c1_, 7);
  int32_t light = 0;
  shade_colors(7, &light, nullptr);
  EXPECT_EQ(pixel(10, 20), rgb_of_index(light));
  EXPECT_EQ(pixel(29, 20), rgb_of_index(7));
}

TEST_F(FrameDrawing, GradientSidesUnderFlag173) {
  set_state_flag(kFlagGradientSides);
  draw_frame(10, 10, 20, 40, 0, packed(0, 0, 0), packed(0, 200, 0));
  EXPECT_NE(pixel(10, 45), pixel(10, 15));
  EXPECT_NE(pixel(29, 45), pixel(29, 15));
  EXPECT_EQ(pixel(20, 49), packed(0, 0, 0)) << "the top stays in colour 1";
}

TEST_F(FrameDrawing, ThreeDRectangleLinesMeetAtTheCorners) {
  draw_3d_rect(10, 10, 10, 10, c1_, c2_, 0);
  struct Pixel {
    int32_t x, y, colour;
  } pixels[] = {
      {15, 10, c1_}, {19, 15, c1_}, {19, 10, c1_}, {19, 19, c1_},  // bottom and right in colour 1
      {10, 15, c2_}, {15, 19, c2_}, {10, 19, c2_}, {10, 10, c2_},  // left and top in colour 2
      {15, 15, white_},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  EXPECT_EQ(drawn_in(10, 10, 10, 10), 36);
  // Flag bit 0 leaves the corners open.
  draw_3d_rect(30, 10, 10, 10, c1_, c2_, 1);
  EXPECT_EQ(pixel(30, 10), c2_) << "the left column still starts at y";
  EXPECT_EQ(pixel(39, 10), white_);
  EXPECT_EQ(pixel(39, 19), white_);
  EXPECT_EQ(pixel(30, 19), white_);
}

TEST_F(FrameDrawing, ThreeDColoursAreSavedAsATriple) {
  const int32_t before = set_3d_colors(7);
  int32_t light = 0, dark = 0;
  shade_colors(7, &light, &dark);
  EXPECT_EQ(current_3d_triple(), 7 + light * 256 + dark * 65536);
  int32_t l1 = 0, d1 = 0;
  shade_colors(-1, &l1, &d1);
  EXPECT_EQ(l1, light) << "-1 and -2 are the current shades";
  EXPECT_EQ(d1, dark);
  EXPECT_EQ(set_3d_colors(12), current_3d_triple() == 0 ? -1 : 7 + light * 256 + dark * 65536);
  set_3d_colors_of(nullptr);
  EXPECT_EQ(drawing_state().base_colour, design_background()) << "an object's frames stand on the design background";
  restore_3d_colors(before);
  EXPECT_EQ(current_3d_triple(), before);
}

TEST_F(FrameDrawing, RingFramesTakeTheirShadeRow) {
  // Under flag 88 every 3D frame is one ring of kind 1.
  set_state_flag(kFlagFrameRingsOnly);
  set_state_flag(kFlagPlainInside);
  const frame_desc f{40, 30, 0, 3, 0, 0, packed(90, 90, 160), -1, -1};
  draw_3d_frame(f, 10, 10);
  int32_t light = 0, dark = 0;
  ring_colors(design_background(), 1, &light, &dark);
  EXPECT_EQ(pixel(10, 25), rgb_of_index(light));
  EXPECT_EQ(pixel(49, 25), rgb_of_index(dark));
  EXPECT_EQ(pixel(11, 25), rgb_of_index(design_background())) << "one ring only";
  EXPECT_FALSE(test_state_flag(kFlagIn3dFrame));
  // Three rings of their own colours without it.
  clear_state_flag(kFlagFrameRingsOnly);
  draw_3d_frame(f, 60, 10);
  int32_t lights[3], darks[3];
  ring_colors(packed(90, 90, 160), 3, lights, darks);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pixel(60 + i, 25), rgb_of_index(lights[i])) << i;
    EXPECT_EQ(pixel(99 - i, 25), rgb_of_index(darks[i])) << i;
  }
  EXPECT_EQ(pixel(63, 25), packed(90, 90, 160));
}

TEST_F(FrameDrawing, RingTablesAndTheWhiteBase) {
  int32_t light[6], dark[6];
  ring_colors(15, 6, light, dark);
  EXPECT_EQ(std::vector<int32_t>(light, light + 6), (std::vector<int32_t>{63, 64, 8, 65, 65, 32}));
  EXPECT_EQ(std::vector<int32_t>(dark, dark + 6), (std::vector<int32_t>{7, 63, 64, 8, 65, 32}));
  uint8_t row[9] = {};
  make_shade_colors(40, row);
  ring_colors(40, 4, light, dark);
  EXPECT_EQ(std::vector<int32_t>(light, light + 4), (std::vector<int32_t>{row[4], row[5], row[6], row[6]}));
  EXPECT_EQ(std::vector<int32_t>(dark, dark + 4), (std::vector<int32_t>{row[2], row[3], row[4], row[4]}));
}

TEST_F(FrameDrawing, CompoundShapesStayInTheirBox) {
  const frame_desc bevel{40, 24, 3, 2, 0, 0, packed(200, 200, 200), -1, -1};
  draw_button_bevel(bevel, 10, 10);
  draw_round_box(60, 10, 40, 24, 3, packed(30, 160, 30), -1, 0);
  draw_round_box(110, 10, 40, 24, 2, 15, -1, 2);
  corner_flags = 0x30;  // open bottom and top
  draw_3d_frame({40, 24, 4, 3, 0, 0, packed(30, 30, 160), -1, packed(0, 0, 0)}, 10, 60);
  corner_flags = 0;
  EXPECT_EQ(drawn_in(0, 0, kW, 10), 0);
  EXPECT_EQ(drawn_in(0, 34, kW, 26), 0);
  EXPECT_EQ(drawn_in(0, 84, kW, 20), 0);
  EXPECT_EQ(drawn_in(50, 60, 20, 24), 0);
  EXPECT_GT(drawn_in(10, 10, 40, 24), 400);
  EXPECT_EQ(pixel(80, 22), packed(30, 160, 30)) << "the round box's inside";
  fill_area(0, 0, kW, kH, white_);
  draw_3d_frame({40, 24, 4, 3, 0, 0, packed(30, 30, 160), -1, packed(0, 0, 1)}, 10, 60);
  EXPECT_EQ(pixel(10, 60), packed(0, 0, 1)) << "the rounded corner shows the corner colour";
  EXPECT_EQ(pixel(49, 83), packed(0, 0, 1));
}

TEST_F(FrameDrawing, SmoothCornersBlendOnDeepSurfaces) {
  TestSurface s(32, 40, 40);
  s.fill32(bgra(255, 255, 255, 255));
  cur_shadow_display = &s.d;
  auto shades = [&] {
    std::set<uint32_t> seen;
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 12; ++x) seen.insert(s.px32(x, y) & 0xFFFFFF);
    return seen;
  };
  draw_frame(0, 0, 40, 40, 8, packed(0, 0, 0), packed(0, 0, 0));
  EXPECT_EQ(shades().size(), 2u) << "the fixed list is black and white";
  s.fill32(bgra(255, 255, 255, 255));
  draw_frame(0, 0, 40, 40, 8 | kSmoothCorners, packed(0, 0, 0), packed(0, 0, 0));
  EXPECT_GT(shades().size(), 4u) << "coverage gives greys";
  EXPECT_EQ(s.d.draw_mode, kModeCopy);
  EXPECT_EQ(s.d.alpha, 0) << "the surface's opacity is put back";
  cur_shadow_display = nullptr;
}

TEST_F(FrameDrawing, OuterRingAtHalfTheOpacity) {
  // Two rings on a white 32-bit surface: with the option only ring 0 is mixed
  // half and half with the white below; ring 1 and the inside stay opaque.
  TestSurface s(32, 40, 40);
  cur_shadow_display = &s.d;
  set_state_flag(kFlagPlainInside);
  const int32_t base = packed(40, 90, 160);
  int32_t light[2], dark[2];
  ring_colors(base, 2, light, dark);
  auto rgb = [](uint32_t v) { return std::array<int, 3>{int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}; };
  auto entry = [](int32_t i) {
    const auto& e = server_palette().entries[size_t(i)];
    return std::array<int, 3>{e[2], e[1], e[0]};
  };
  auto half = [](std::array<int, 3> c) {
    for (int& v : c) v = (v * 127 + 255 * 128) / 255;
    return c;
  };
  auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
    for (size_t k = 0; k < 3; ++k)
      if (std::abs(a[k] - b[k]) > 2) return false;
    return true;
  };
  for (bool soft : {false, true}) {
    SCOPED_TRACE(soft);
    s.fill32(bgra(255, 255, 255, 255));
    draw_3d_frame({30, 20, 0, 2, 0, soft ? kFrameHalfOpaqueOuterRing : 0, base, -1, -1}, 5, 10);
    struct Pixel {
      int32_t x, y;
      std::array<int, 3> want;
    } table[] = {
        {5, 20, soft ? half(entry(light[0])) : entry(light[0])},   // ring 0, left
        {34, 20, soft ? half(entry(dark[0])) : entry(dark[0])},    // ring 0, right
        {6, 20, entry(light[1])},                                  // ring 1, left
        {33, 20, entry(dark[1])},                                  // ring 1, right
        {20, 20, rgb(uint32_t(packed(40, 90, 160)) >> 8)},         // the inside
    };
    for (const Pixel& p : table) EXPECT_TRUE(near(rgb(s.px32(p.x, p.y)), p.want)) << p.x << "," << p.y;
    EXPECT_EQ(s.d.draw_mode, kModeCopy);
    EXPECT_EQ(draw_alpha, 255) << "the opacity is put back";
  }
  cur_shadow_display = nullptr;
}

TEST(SmoothCornerLists, ArcsAreSymmetricAndSplitTheirCoverage) {
  EXPECT_EQ(smooth_corner_list(2), nullptr);
  EXPECT_EQ(smooth_corner_list(40), smooth_corner_list(23));
  for (int32_t style = 3; style <= 23; ++style) {
    SCOPED_TRACE(style);
    const corner_list* l = smooth_corner_list(style);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l, smooth_corner_list(style)) << "made once and kept";
    std::map<std::pair<int, int>, int> at;
    for (int32_t i = 0; i < l->count; ++i) at[{l->points[i].column, l->points[i].row}] += l->points[i].coverage;
    for (const auto& [p, coverage] : at) {
      EXPECT_EQ(at.count({p.second, p.first}), 1u) << p.first << "," << p.second;
      const double d = std::hypot(style + 1 - (p.first + 0.5), style + 1 - (p.second + 0.5));
      EXPECT_NEAR(d, style + 1, 1.5) << p.first << "," << p.second;
    }
    // A column of the flat half off the edge row carries one pixel's worth in all.
    for (int c = style; c > (style + 1) / 2 + 1; --c) {
      int sum = 0;
      bool on_edge = false;
      for (const auto& [p, coverage] : at)
        if (p.first == c) sum += coverage, on_edge |= p.second == 0;
      if (!on_edge) {
        EXPECT_EQ(sum, 255) << c;
      }
    }
  }
}

class ArrowSymbols : public WindowTest {
 protected:
  // Pixels of row y (or column x) that are not white, from..to.
  std::string row(int32_t y, int32_t x0, int32_t n) {
    std::string r;
    for (int32_t x = x0; x < x0 + n; ++x) r += pixel(x, y) == white_ ? '.' : '#';
    return r;
  }
  const int32_t c_ = packed(0, 120, 0);
};

TEST_F(ArrowSymbols, KindsPointTheirWay) {
  draw_arrow_symbol({10, 10, 7, 4}, 0, kArrowDown, c_, 0, -1, 0);
  EXPECT_EQ(row(13, 10, 7), "#######");
  EXPECT_EQ(row(12, 10, 7), ".#####.");
  EXPECT_EQ(row(11, 10, 7), "..###..");
  EXPECT_EQ(row(10, 10, 7), "...#...");
  draw_arrow_symbol({30, 10, 7, 4}, 0, kArrowUp, c_, 0, -1, 0);
  EXPECT_EQ(row(10, 30, 7), "#######");
  EXPECT_EQ(row(13, 30, 7), "...#...");
  draw_arrow_symbol({50, 10, 4, 7}, 0, kArrowRight, c_, 0, -1, 0);
  EXPECT_EQ(row(13, 50, 4), "####");
  EXPECT_EQ(row(10, 50, 4), "#...");
  EXPECT_EQ(row(16, 50, 4), "#...");
  draw_arrow_symbol({70, 10, 4, 7}, 0, kArrowLeft, c_, 0, -1, 0);
  EXPECT_EQ(row(13, 70, 4), "####");
  EXPECT_EQ(row(10, 70, 4), "...#");
  // A half arrow keeps its lower edge straight.
  draw_arrow_symbol({90, 10, 4, 7}, 0, kArrowRight | kHalfArrowLow, c_, 0, -1, 0);
  EXPECT_EQ(row(10, 90, 4), "####");
  EXPECT_EQ(row(16, 90, 4), "#...");
  EXPECT_EQ(drawn_in(0, 0, kW, 10), 0);
  EXPECT_EQ(drawn_in(0, 17, kW, 10), 0);
}

TEST_F(ArrowSymbols, EdgesAndBase) {
  int32_t light = 0, dark = 0;
  shade_colors(c_, &light, &dark);
  const int32_t l = rgb_of_index(light), d = rgb_of_index(dark);
  draw_arrow_symbol({10, 10, 6, 9}, 1, kArrowRight, c_, 0, -1, 0);
  EXPECT_EQ(pixel(10, 14), l) << "the base column in the first edge colour";
  EXPECT_EQ(pixel(11, 10), d) << "the lower end dark";
  EXPECT_EQ(pixel(11, 18), l) << "the upper end light";
  EXPECT_EQ(pixel(11, 14), c_);
  // Pressed, or a negative frame width, swaps the edges; both together cancel.
  draw_arrow_symbol({30, 10, 6, 9}, 1, kArrowRight, c_, 1, -1, 0);
  EXPECT_EQ(pixel(31, 10), l);
  draw_arrow_symbol({50, 10, 6, 9}, -1, kArrowRight, c_, 1, -1, 0);
  EXPECT_EQ(pixel(51, 10), d);
  // End flags: an open base and a hollow inside.
  draw_arrow_symbol({70, 10, 6, 9}, 1, kArrowRight, c_, 0, -1, kArrowOpenBase | kArrowHollow);
  EXPECT_EQ(pixel(70, 14), white_);
  EXPECT_EQ(pixel(70, 10), d);
  // Bit 31 fills the rectangle with the background colour first.
  drawing_state().background_colour = packed(9, 9, 9);
  draw_arrow_symbol({90, 10, 7, 4}, 0, kArrowDown, int32_t(0x80000000u | uint32_t(c_)), 0, -1, 0);
  EXPECT_EQ(pixel(90, 10), packed(9, 9, 9));
  EXPECT_EQ(pixel(93, 10), c_);
  // Bad kinds and sizes draw nothing; a huge frame width stays inside.
  fill_area(0, 0, kW, kH, white_);
  draw_arrow_symbol({10, 10, 6, 9}, 1, 5, c_, 0, -1, 0);
  draw_arrow_symbol({10, 10, -6, 9}, 1, kArrowUp, c_, 0, -1, 0);
  EXPECT_EQ(drawn_in(0, 0, 40, 40), 0);
  draw_arrow_symbol({10, 10, 6, 9}, INT32_MIN, kArrowUp, c_, 0, -1, 0);
  EXPECT_EQ(drawn_in(0, 0, 40, 40), drawn_in(10, 10, 6, 9));
  // A huge arrow draws only the lines that reach the screen.
  fill_area(0, 0, kW, kH, white_);
  draw_arrow_symbol({-1000000000, 20, 2000000000, 9}, 1, kArrowLeft, c_, 0, -1, 0);
  draw_arrow_symbol({20, -1000000000, 9, 2000000000}, 1, kArrowDown, c_, 0, -1, 0);
  EXPECT_EQ(pixel(5, 24), c_);
  EXPECT_EQ(pixel(24, 5), c_);
}

TEST_F(ArrowSymbols, DropdownArrowAndSeparator) {
  const QeRect r{10, 10, 60, 20};
  draw_dropdown_arrow(r, 0, packed(0, 0, 0), 35);
  EXPECT_EQ(drawn_in(10, 10, 45, 20), 0) << "no separator without flag 81";
  EXPECT_EQ(drawn_in(59, 16, 4, 7), 7 + 5 + 3 + 1) << "kind 7, 4 wide, 9 in from the right";
  EXPECT_EQ(drawn_in(0, 0, kW, 40), 16);
  fill_area(0, 0, kW, kH, white_);
  set_state_flag(kFlagDropdownSeparator);
  draw_dropdown_arrow(r, 0, packed(0, 0, 0), 35);
  int32_t light = 0, dark = 0;
  shade_colors(35, &light, &dark);
  EXPECT_EQ(pixel(59, 14), rgb_of_index(dark));
  EXPECT_EQ(pixel(60, 25), rgb_of_index(light));
  EXPECT_EQ(pixel(59, 13), white_);
  EXPECT_EQ(pixel(59, 26), white_);
  EXPECT_EQ(row(21, 58, 7), "#######") << "kind 9, 7 wide";
  // Flag bit 4 drops the separator unless flag 89 is set.
  fill_area(0, 0, kW, kH, white_);
  draw_dropdown_arrow(r, kArrowNoSeparator, packed(0, 0, 0), 35);
  EXPECT_EQ(pixel(59, 15), white_);
  set_state_flag(kFlagDropdownSeparatorAlways);
  draw_dropdown_arrow(r, kArrowNoSeparator, packed(0, 0, 0), 35);
  EXPECT_EQ(pixel(59, 15), rgb_of_index(dark));
}

}  // namespace
}  // namespace qe::test
