// Objects above a changed one, register page offsets and edit copies.
#include <gtest/gtest.h>

#include <vector>

#include "server/objects/object.h"
#include "server/render/object_changes_redraw.h"

using namespace qe;

namespace {

// A tree: window record, the given objects, end.
std::vector<obj_rec> tree_of(std::vector<obj_rec> objects) {
  std::vector<obj_rec> t(1);
  t[0].typ = QE_FIRSTOBJECT;
  for (obj_rec& o : objects) t.push_back(o);
  t.emplace_back().typ = QE_END_OF_TREE;
  return t;
}

obj_rec at(int16_t name, int32_t x, int32_t y, int32_t w, int32_t h, int16_t owner = -1, int16_t type = QE_TEXT) {
  obj_rec o{};
  o.typ = type, o.name = name, o.x = x, o.y = y, o.width = w, o.height = h, o.refer_to_obj = owner;
  return o;
}

TEST(RefreshAbove, CountingStopsAtTheFirstOverlap) {
  std::vector<obj_rec> t = tree_of({at(1, 0, 0, 20, 20), at(2, 50, 50, 5, 5), at(3, 10, 10, 20, 20),
                                    at(4, 5, 5, 5, 5), at(5, 0, 0, 30, 30, 9)});
  EXPECT_EQ(refresh_objs_above(nullptr, &t[1], 0), 1);
  EXPECT_EQ(refresh_objs_above(nullptr, &t[2], 0), 0);  // nothing above overlaps
  t[3].attr |= 0x100;                                    // hidden objects do not count
  t[4].attr |= 0x100;
  EXPECT_EQ(refresh_objs_above(nullptr, &t[1], 0), 0);  // object 5 has another owner
}

TEST(RegisterOffsets, PagesMoveByTheOffsetChangeNestedOnesToo) {
  std::vector<obj_rec> t = tree_of({at(1, 0, -100, 100, 100, -1, QE_REGISTER), at(2, 10, -20, 10, 10, 1),
                                    at(3, 20, -60, 40, 40, 1, QE_REGISTER), at(4, 30, -50, 5, 5, 3),
                                    at(5, 70, -20, 10, 10)});
  obj_rec* reg = &t[1];
  set_register_offset(reg, -1, -1);
  EXPECT_EQ(t[2].x, 10);
  EXPECT_EQ(t[4].y, -50);

  set_register_offset(reg, 15, 4);
  EXPECT_EQ(reg->h_pos, 15);
  EXPECT_EQ(reg->v_pos, 4);
  EXPECT_EQ(t[2].x, -5);
  EXPECT_EQ(t[2].y, -16);
  EXPECT_EQ(t[3].x, 5);
  EXPECT_EQ(t[4].x, 15);  // on the nested register's page
  EXPECT_EQ(t[4].y, -46);
  EXPECT_EQ(t[5].x, 70);  // not on a page

  set_register_offset(reg, -30, -1);  // negative: back to 0
  EXPECT_EQ(reg->h_pos, 0);
  EXPECT_EQ(t[2].x, 10);
  EXPECT_EQ(t[4].x, 30);
  EXPECT_EQ(reg->v_pos, 4);
}

TEST(EditCopies, OnlyComboBoxesAndSpinControlsOutsideEditMode) {
  std::vector<obj_rec> t = tree_of({at(1, 0, 0, 80, 20, -1, QE_COMBO_BOX), at(2, 0, 0, 80, 20)});
  t[1].design = 3;
  auto copy = clone_edit_object(&t[1]);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->design, 3);
  EXPECT_EQ(copy->attr & 0x20, 0u);
  EXPECT_EQ(t[1].design, 12);
  EXPECT_NE(t[1].attr & 0x20, 0u);
  EXPECT_FALSE(clone_edit_object(&t[1]));  // already in edit mode
  EXPECT_FALSE(clone_edit_object(&t[2]));
  EXPECT_FALSE(clone_edit_object(nullptr));
}

}  // namespace
