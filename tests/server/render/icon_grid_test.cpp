// The desktop grid: pitches from the screen size, cells of a position, and
// the height kept free above the icons on a low work area.
#include <gtest/gtest.h>

#include "server/render/icon_grid.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

class IconGridTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = {s.width_1, s.height_1, s.work_area, icon_top_reserve()}; }
  void TearDown() override {
    s.width_1 = saved_.width_1, s.height_1 = saved_.height_1, s.work_area = saved_.work_area;
    icon_top_reserve() = saved_.reserve;
    icon_grid() = {};
  }
  void screen(int32_t w, int32_t h) {
    s.width_1 = w - 1, s.height_1 = h - 1;
    s.work_area = {0, 0, w, h};
    icon_top_reserve() = 0;
    set_icon_grid();
  }
  ScreenState& s = screen_state();
  struct {
    int32_t width_1, height_1;
    ServerRect work_area;
    int32_t reserve;
  } saved_{};
};

TEST_F(IconGridTest, DefaultPitchFollowsTheLargestScreenPosition) {
  struct Case {
    int32_t largest_x, largest_y, columns, rows;
  } cases[] = {{1024, 800, 120, 80}, {1025, 801, 140, 100}, {1024, 801, 120, 100}, {1025, 800, 140, 80}};
  for (const Case& c : cases) {
    screen(c.largest_x + 1, c.largest_y + 1);
    EXPECT_EQ(icon_grid().column_pitch, c.columns) << c.largest_x;
    EXPECT_EQ(icon_grid().row_pitch, c.rows) << c.largest_y;
    EXPECT_EQ(icon_grid().label_height, 12);
  }
}

TEST_F(IconGridTest, PositionsSnapToTheCellThatHoldsThem) {
  screen(640, 480);  // five columns of 128, six rows of 80
  struct Case {
    int32_t x, y, cell_x, cell_y;
  } cases[] = {{0, 0, 0, 0}, {130, 90, 128, 80}, {639, 479, 512, 400}, {127, 79, 0, 0}};
  for (const Case& c : cases) {
    int32_t x = c.x, y = c.y, w = 0, h = 0;
    icon_grid_cell(&x, &y, &w, &h);
    EXPECT_EQ(x, c.cell_x) << c.x;
    EXPECT_EQ(y, c.cell_y) << c.y;
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 80);
  }
}

TEST_F(IconGridTest, ALowWorkAreaKeepsThirtyPixelsAboveTheIcons) {
  screen(640, 480);
  s.work_area = {0, 0, 640, 99};
  int32_t x = 0, y = 0, h = 0;
  icon_grid_cell(&x, &y, nullptr, &h);
  EXPECT_EQ(icon_top_reserve(), 30);
  EXPECT_EQ(y, 30);  // the top row starts below the reserve
  EXPECT_GT(h, 0);
  s.work_area = {0, 0, 640, 100};
  icon_top_reserve() = 0;
  icon_grid_cell(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(icon_top_reserve(), 0);
}

}  // namespace
}  // namespace qe
