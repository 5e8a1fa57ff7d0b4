// The checkerboard of track backgrounds on the memory display.
#include "server/render/state_colors.h"

#include <vector>

#include "server/objects/object.h"
#include "window_fixture.h"

namespace qe {
namespace {

using test::packed;

class DitherFillTest : public test::WindowTest {
 protected:
  static int32_t rgb(int32_t colour) {
    const uint32_t e = palette_entry(colour);
    return packed(int(e >> 16 & 0xff), int(e >> 8 & 0xff), int(e & 0xff));
  }
};

TEST_F(DitherFillTest, PiecesJoinWithoutASeam) {
  const int32_t a = 0, b = 35;
  // Two pieces of odd width side by side and one above, drawn apart.
  draw_dither_fill(QeRect{10, 20, 7, 5}, a, b);
  draw_dither_fill(QeRect{17, 20, 6, 5}, a, b);
  draw_dither_fill(QeRect{10, 25, 13, 3}, a, b);
  for (int32_t y = 20; y < 28; ++y)
    for (int32_t x = 10; x < 23; ++x) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      EXPECT_EQ(pixel(x, y), rgb((x + y) % 2 == 0 ? a : b));
    }
  EXPECT_EQ(pixel(9, 20), white_);
  EXPECT_EQ(pixel(23, 20), white_);
  EXPECT_EQ(pixel(10, 28), white_);
}

TEST_F(DitherFillTest, PhaseFollowsTheDrawingOrigin) {
  set_draw_origin(1, 0);
  draw_dither_fill(QeRect{40, 40, 4, 4}, 0, 35);
  set_draw_origin(0, 0);
  // Drawn one pixel further right: the absolute phase is unchanged.
  EXPECT_EQ(pixel(42, 40), rgb(0));
  EXPECT_EQ(pixel(41, 40), rgb(35));
  // Empty rectangles draw nothing.
  draw_dither_fill(QeRect{60, 60, 0, 5}, 0, 35);
  draw_dither_fill(QeRect{60, 60, 5, -1}, 0, 35);
  EXPECT_EQ(drawn_in(58, 58, 10, 10), 0);
}

// Track backgrounds: the checkerboard of the two track colours at 8 bits and
// for the flat kinds, a gradient along the bar for kinds 12 and 13 above.
TEST_F(DitherFillTest, TracksAreCheckeredOrGraded) {
  std::vector<obj_rec> tree(3, obj_rec{});
  tree[0].typ = QE_FIRSTOBJECT, tree[0].color = 35;
  tree[0].refer_to_obj = tree[0].refer_to_nr = -1;
  tree[2].typ = QE_END_OF_TREE;
  obj_rec& o = tree[1];
  o.typ = QE_SLIDER_BOX, o.design = 1, o.color = 35, o.active_color = 0xff, o.handle = 1;
  o.refer_to_obj = o.refer_to_nr = -1;
  scroll_design d = scroll_designs()[1];
  d.track_kind = 9, d.track_width = 1;
  draw_state_background(&o, &d, 0x10000, QeRect{10, 10, 40, 10});
  int32_t second = 0;
  const int32_t c = state_back_color(&o, &d, &second);
  ASSERT_NE(rgb(c), rgb(second));
  EXPECT_EQ(pixel(10, 10), rgb(c));
  EXPECT_EQ(pixel(11, 10), rgb(second));
  EXPECT_EQ(pixel(12, 11), rgb(second));
  d.track_kind = 12, d.track_width = 1;
  draw_state_background(&o, &d, 0x10000, QeRect{10, 30, 40, 10});
  // A ramp: neighbours along a row alike, no checkerboard.
  EXPECT_EQ(pixel(20, 35), pixel(21, 35));
  EXPECT_NE(pixel(20, 31), pixel(20, 37));
  EXPECT_EQ(test_state_flag(97), 0);
}

}  // namespace
}  // namespace qe
