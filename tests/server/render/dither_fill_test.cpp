// The checkerboard of track backgrounds on the memory display.
#include "server/render/state_colors.h"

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

}  // namespace
}  // namespace qe
