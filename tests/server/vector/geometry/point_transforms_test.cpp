// Group transforms and the view zoom applied to a figure's points.
#include <climits>

#include <gtest/gtest.h>

#include "server/vector/geometry/figure_points.h"

namespace qe::test {
namespace {

figure_style zoom_state(int32_t num, int32_t den, bool fine, bool bounded) {
  figure_style st{};
  st.view_zoom_num = num, st.view_zoom_den = den;
  st.view_offset[0] = 10, st.view_offset[1] = 5;
  if (fine) st.transform_flags |= kModeFineCoords;
  if (bounded) st.flags |= kStyleBounded;
  return st;
}

TEST(ZoomPoints, OffsetZoomAndOverflow) {
  struct Case {
    const char* name;
    int32_t num, den;
    bool fine, bounded;
    int32_t x, y, want_x, want_y;
  } cases[] = {
      {"view offset off, then zoomed", 2, 1, false, false, 30, 20, 40, 30},
      {"bounded keeps its place", 2, 1, false, true, 30, 20, 60, 40},
      {"1/256 pixel in, pixels out", 3, 2, true, false, 10 * 256 + 512, 5 * 256 + 1024, 3, 6},
      {"pixels to 1/256 pixel at the plain zoom", 256, 1, false, false, 11, 4, 256, -256},
      {"beyond the integer range the limit holds", 4, 1, false, true, 1 << 30, -(1 << 30), (INT_MAX / 4) * 4,
       -(INT_MAX / 4) * 4},
      {"large but inside the limit goes by the double zoom", 3, 1, false, true, INT_MAX / 3 - 1, 0,
       (INT_MAX / 3 - 1) * 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const figure_style st = zoom_state(c.num, c.den, c.fine, c.bounded);
    path_point p{c.x, c.y};
    EXPECT_EQ(zoom_points(&st, &p, 1), c.bounded ? 1 : 0);
    EXPECT_EQ(p.x, c.want_x);
    EXPECT_EQ(p.y, c.want_y);
  }
}

TEST(ElementTransform, FactorsOffsetThenTurnAboutTheCentre) {
  figure_style st{};
  st.group_scale[0] = 2.0, st.group_scale[1] = 3.0;
  st.element_factors = 1;  // x only
  st.group_offset[0] = 40, st.group_offset[1] = 100;
  path_point p[2] = {{30, 0}, {-5, 7}};
  element_transform_points(&st, p, 2);
  EXPECT_EQ(p[0].x, 100);
  EXPECT_EQ(p[0].y, 100);
  EXPECT_EQ(p[1].x, 30);
  EXPECT_EQ(p[1].y, 107) << "y keeps its size without bit 1";
  EXPECT_EQ(p[0].aux, 0) << "no angle, no turn";

  st.element_factors = 0;
  st.group_offset[0] = st.group_offset[1] = 0;
  st.group_centre[0] = 100, st.group_centre[1] = 100;
  st.group_angle = 90000;
  path_point q{200, 100};
  q.aux = 5000;
  element_transform_points(&st, &q, 1);
  EXPECT_EQ(q.x, 100);
  EXPECT_EQ(q.y, 200);
  EXPECT_EQ(q.aux, 95000) << "the figure's own angle gains the turn";
}

}  // namespace
}  // namespace qe::test
