// The clip list of a drawing pass and which element boxes it lets through.
#include "server/vector/gbox/clip_lists.h"

#include <gtest/gtest.h>

#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/standin_raster.h"

namespace qe::test {
namespace {

TEST(ClipLists, RectanglesBecomeCornersAndOnlyTouchingElementsPass) {
  figure_style vs{};
  const QeRect rects[] = {{0, 0, 10, 10}, {100, 100, 10, 10}};
  set_render_clip_rects(&vs, rects, 2, 5, -5);
  ASSERT_EQ(vs.clip_count, 2);
  EXPECT_EQ(vs.clip_rects[4], 105);
  EXPECT_EQ(vs.clip_rects[5], 114);
  EXPECT_EQ(vs.clip_rects[6], 95);
  EXPECT_EQ(vs.clip_rects[7], 104);
  EXPECT_EQ(vs.clip_bounds[0], 5);
  EXPECT_EQ(vs.clip_bounds[3], 104);

  gbox_element_box boxes[] = {
      {14, 20, 0, 3, {}},    // touches the first rectangle's last column
      {15, 20, 0, 3, {}},    // right beside it
      {50, 60, 50, 60, {}},  // inside the bounds, between the rectangles
      {0, 0, 0, 0, {}},      // not recorded
  };
  gbox_rec box{};
  box.element_boxes = boxes;
  box.element_box_count = 4;
  const bool expected[] = {true, false, false, true};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(element_in_clip(&vs, &box, i), expected[i]) << i;

  display_rec surface{};
  surface.width = 100, surface.height = 100;
  clip_render_bounds(&surface, &vs);
  EXPECT_EQ(vs.clip_bounds[1], 99);
  EXPECT_EQ(vs.clip_bounds[3], 99);
  free_vector_state_lists(&vs);

  set_render_clip_rects(&vs, rects, 0, 0, 0);
  EXPECT_EQ(vs.clip_count, 0);
  EXPECT_EQ(vs.clip_bounds[0], kEmptyLow);
  EXPECT_FALSE(element_in_clip(&vs, &box, 0));
}

}  // namespace
}  // namespace qe::test
