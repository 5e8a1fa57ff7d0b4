// Which object lies under the last press: topmost first, hidden ones looked
// through, filters for marked and selectable objects.
#include <gtest/gtest.h>

#include <vector>

#include "server/core/window_stack.h"
#include "server/objects/object.h"
#include "server/render/hit_object.h"
#include "server/render/standin_hit_lists.h"

namespace qe {
namespace {

constexpr uint32_t kHidden = 0x100;

class HitObject : public ::testing::Test {
 protected:
  // A 200 x 100 window with two boxes: 1 at (10, 10, 50, 30) under 2 at (30, 20, 50, 30).
  void SetUp() override {
    tree_.resize(4);
    tree_[0].typ = QE_FIRSTOBJECT;
    tree_[0].width = 200;
    tree_[0].height = 100;
    place(1, QE_G_BOX, 1, 10, 10);
    place(2, QE_G_BOX, 2, 30, 20);
    tree_[3].typ = QE_END_OF_TREE;
    w_.tree = tree_.data();
  }
  void place(size_t i, int16_t typ, int16_t name, int32_t x, int32_t y) {
    tree_[i].typ = typ;
    tree_[i].name = name;
    tree_[i].x = x;
    tree_[i].y = y;
    tree_[i].width = 50;
    tree_[i].height = 30;
    tree_[i].refer_to_obj = -1;  // on no register page
  }
  int32_t hit(int32_t x, int32_t y, int32_t filter = kHitAny) {
    last_press_position() = {x, y};
    object_ = element_ = 77;
    return hit_object(&w_, &object_, &element_, filter);
  }
  std::vector<obj_rec> tree_;
  window_rec w_;
  int32_t object_ = 0, element_ = 0;
};

TEST_F(HitObject, TopmostVisibleObjectUnderThePress) {
  struct Case {
    int32_t x, y;
    int32_t result, object;
  } cases[] = {
      {150, 80, 0, -1},  // the background
      {12, 12, 1, 1},    // box 1 alone
      {40, 25, 1, 2},    // both: the later one lies above
      {79, 49, 1, 2},    // the last pixel of box 2
      {80, 50, 0, -1},   // just outside it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit(c.x, c.y), c.result) << c.x << "," << c.y;
    EXPECT_EQ(object_, c.object) << c.x << "," << c.y;
    EXPECT_EQ(element_, -1);
  }
}

TEST_F(HitObject, HiddenObjectsAreLookedThrough) {
  tree_[2].attr |= kHidden;
  EXPECT_EQ(hit(40, 25), 1);
  EXPECT_EQ(object_, 1);
}

TEST_F(HitObject, Filters) {
  // Marked only: box 1 is marked, box 2 above it is not; no number given.
  tree_[1].stat |= 0x10;
  EXPECT_EQ(hit(40, 25, kHitMarkedOnly), 1);
  EXPECT_EQ(object_, -1);
  EXPECT_EQ(hit(75, 45, kHitMarkedOnly), 0);
  // Selectable only, while the window's event mode is 0.
  tree_[1].handle |= 0x1;
  EXPECT_EQ(hit(40, 25, kHitSelectableOnly), 1);
  EXPECT_EQ(object_, 1);
  tree_[0].event_mode = 1;
  EXPECT_EQ(hit(40, 25, kHitSelectableOnly), 1);
  EXPECT_EQ(object_, 2);
  // The object being dragged is skipped.
  EXPECT_EQ(hit(40, 25, 2), 1);
  EXPECT_EQ(object_, 1);
}

TEST_F(HitObject, SubMenusAndEntriesWithoutTree) {
  tree_[2].typ = QE_SUB_MENU;
  EXPECT_EQ(hit(75, 45), 0);
  w_.tree = nullptr;  // a desktop icon's entry
  w_.icon_kind = kPrivateIcon;
  EXPECT_EQ(hit(12, 12), 0);
  EXPECT_EQ(object_, -1);
  EXPECT_EQ(element_, -1);
  EXPECT_EQ(hit_object(nullptr, &object_, nullptr, kHitAny), 0);
}

TEST(PointTests, EdgesAndNegativeSizes) {
  struct Case {
    int32_t x, y, w, h, px, py, in_rect, in_box;
  } cases[] = {
      {0, 0, 10, 10, 9, 9, 1, 1},   {0, 0, 10, 10, 10, 5, 0, 0}, {0, 0, 10, 10, -1, 5, 0, 0},
      {5, 5, 0, 10, 5, 8, 1, 0},    // a zero width: a line for the rectangle, empty as a box
      {0, 0, -3, 10, 0, 0, 0, 0},   // negative sizes never hit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(point_in_rect(c.x, c.y, c.w, c.h, c.px, c.py), c.in_rect) << c.px << "," << c.py;
    EXPECT_EQ(point_in_box(QeRect{c.x, c.y, c.w, c.h}, c.px, c.py), c.in_box) << c.px << "," << c.py;
  }
  EXPECT_EQ(point_in_obj(nullptr, 0, 0), 0);
}

}  // namespace
}  // namespace qe
