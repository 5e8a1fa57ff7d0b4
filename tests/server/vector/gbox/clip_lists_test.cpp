// The clip list of a drawing pass and which element boxes it lets through.
#include "server/vector/gbox/clip_lists.h"

#include <gtest/gtest.h>

#include "server/core/memory.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/standin_raster.h"

namespace qe {
inline bool operator==(const QeRect& a, const QeRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline void PrintTo(const QeRect& r, std::ostream* os) {
  *os << "{" << r.x << "," << r.y << "," << r.w << "," << r.h << "}";
}
}  // namespace qe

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

int64_t area(const gbox_rec& box) {
  int64_t sum = 0;
  for (int32_t i = 0; i < box.refresh_count; ++i) sum += int64_t{box.refresh_rects[i].w} * box.refresh_rects[i].h;
  return sum;
}

TEST(RefreshList, CornerRectanglesMergeWhereTheyOverlap) {
  gbox_rec box{};
  const int32_t a[] = {0, 0, 9, 9}, b[] = {5, 5, 14, 14}, inverted[] = {20, 20, 10, 10}, far[] = {300, 300, 309, 309};
  const int32_t* list[] = {a, b, inverted, nullptr, far};
  gbox_add_refresh_rects(&box, list, 5);
  ASSERT_EQ(box.refresh_count, 2);
  EXPECT_EQ(box.refresh_rects[0], (QeRect{0, 0, 15, 15}));
  EXPECT_EQ(box.refresh_rects[1], (QeRect{300, 300, 10, 10}));
  mem_free(box.refresh_rects);
}

TEST(RefreshList, AnEntryAddsOnlyWhatIsNotCoveredYet) {
  gbox_rec box{};
  const int32_t covered[] = {0, 0, 9, 19};
  const int32_t* list[] = {covered};
  gbox_add_refresh_rects(&box, list, 1);
  int32_t sub[] = {5, 0, 14, 19};  // half of it already in the list
  gbox_name_entry entries[2]{};
  entries[0].sub_rects = sub;
  entries[0].sub_count = 1;
  entries[1].bounds[0] = kEmptyLow;  // nothing recorded: the element box counts
  entries[1].element_index = 1;
  gbox_element_box boxes[2] = {{0, 0, 0, 0, {}}, {40, 49, 40, 44, {}}};
  box.entries = entries;
  box.entry_count = 2;
  box.element_boxes = boxes;
  box.element_box_count = 2;
  gbox_add_entry_rects(&box, 0);
  EXPECT_EQ(area(box), 15 * 20) << "the union, every pixel once";
  gbox_add_entry_rects(&box, 1);
  EXPECT_EQ(area(box), 15 * 20 + 10 * 5);
  gbox_add_entry_rects(&box, 2);
  EXPECT_EQ(area(box), 15 * 20 + 10 * 5);
  mem_free(box.refresh_rects);
}

}  // namespace
}  // namespace qe::test
