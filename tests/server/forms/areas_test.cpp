// The sixteen rectangles of windows and objects, and the button-like types.
#include "server/forms/areas.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/core/core_tables.h"
#include "server/core/window_stack.h"
#include "server/forms/theme_styles.h"
#include "server/objects/object.h"

using namespace qe;

namespace {

bool absent(const QeRect& r) { return r.x == -1 && r.y == -1 && r.w == -1 && r.h == -1; }
bool same(const QeRect& a, const QeRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

class Areas : public ::testing::Test {
 protected:
  void SetUp() override {
    init_core_tables();
    for (int i = 0; i < kThemeStyles; ++i) {
      design_style& s = *theme_style(i);
      s = design_style{};
      s.word[1] = 3;    // border width
      s.word[32] = 18;  // caption height
    }
    window_stack().clear();
    tree_.resize(3);
    tree_[0].typ = QE_FIRSTOBJECT;
    tree_[1].typ = QE_L_BOX;
    tree_[2].typ = QE_END_OF_TREE;
    for (obj_rec& r : tree_) r.x = 40, r.y = 30, r.width = 200, r.height = 120;
  }
  void TearDown() override { window_stack().clear(); }
  std::vector<obj_rec> tree_;
};

TEST_F(Areas, AsATable) {
  struct Case {
    const char* name;
    size_t object;
    uint32_t attr;
    int16_t elements;
    uint8_t design;
    std::vector<int> present;  // of rectangles 6..15
  } cases[] = {
      {"object without frame parts", 1, 0, 0, 2, {}},
      {"window without frame parts", 0, 0, 0, 0, {}},
      {"close, minimise and maximise", 0, 0, 0x2006, 0, {kAreaClose, kAreaMinimise, kAreaMaximise}},
      {"scroll arrows and tracks", 1, 0, 0x6c0, 1,
       {kAreaUp, kAreaDown, kAreaLeft, kAreaRight, kAreaVTrack, kAreaHTrack}},
      {"server-drawn frame keeps only the scroll parts", 0, 0x800, 0x20c6, 0, {kAreaUp, kAreaDown, kAreaVTrack}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    obj_rec& o = tree_[c.object];
    o.attr = c.attr;
    o.elements = c.elements;
    o.design = c.design;
    area_rec a;
    ASSERT_EQ(calc_window_areas(&o, &a), 0);
    for (int k = kAreaClose; k <= kAreaHTrack; ++k) {
      const bool wanted = std::find(c.present.begin(), c.present.end(), k) != c.present.end();
      EXPECT_NE(absent(a.rect[k]), wanted) << "rectangle " << k;
    }
    EXPECT_FALSE(absent(a.rect[kAreaClient]));
    EXPECT_EQ(o.design, c.design);
  }
}

TEST_F(Areas, OwnSizeWindowsTakeTheirRectangleAsClientArea) {
  for (uint32_t attr : {0x100u, 0x800u}) {
    SCOPED_TRACE(attr);
    tree_[0].attr = attr;
    tree_[0].elements = 0x12;
    area_rec a;
    ASSERT_EQ(calc_window_areas(tree_.data(), &a), 0);
    EXPECT_EQ(a.rect[kAreaClient].w, 200);
    EXPECT_EQ(a.rect[kAreaClient].h, 120);
    EXPECT_TRUE(same(a.rect[kAreaObject], a.rect[kAreaClient]));
    EXPECT_TRUE(same(a.rect[kAreaInner], a.rect[kAreaClient]));
  }
  // Without: the frame and the caption lie around the client area.
  tree_[0].attr = 0;
  area_rec a;
  ASSERT_EQ(calc_window_areas(tree_.data(), &a), 0);
  EXPECT_TRUE(same(a.rect[kAreaObject], QeRect{40, 30, 200, 120}));
  EXPECT_LT(a.rect[kAreaClient].h, 120);
}

TEST_F(Areas, DesignByteStaysAlsoForMaximisedWindows) {
  for (uint8_t design : {uint8_t{0}, uint8_t{7}, uint8_t{255}}) {
    tree_[0].attr = 0x40;
    tree_[0].design = design;
    area_rec a;
    EXPECT_EQ(calc_window_areas(tree_.data(), &a), 0);
    EXPECT_EQ(tree_[0].design, design);
  }
}

TEST_F(Areas, BadInputWritesNothing) {
  area_rec a;
  clear_area_rec(&a);
  a.rect[0].x = 5;
  EXPECT_EQ(calc_window_areas(nullptr, &a), -1);
  EXPECT_EQ(calc_window_areas(reinterpret_cast<obj_rec*>(intptr_t{12}), &a), -1);
  EXPECT_EQ(a.rect[0].x, 5);
  EXPECT_EQ(calc_window_areas(tree_.data(), nullptr), -1);
}

TEST(ButtonTypes, TheBitSetOverTypesBelow32) {
  const std::vector<int16_t> buttons = {2, 5, 9, 10, 14, 17, 18, 19, 22, 27, 28, 29, 30};
  obj_rec o{};
  for (int16_t type = -1; type < 40; ++type) {
    o.typ = type;
    const bool expected = std::find(buttons.begin(), buttons.end(), type) != buttons.end();
    EXPECT_EQ(is_button_type(&o), expected) << type;
  }
  o.typ = QE_G_BOX;
  EXPECT_FALSE(is_button_type(&o));
  EXPECT_FALSE(is_button_type(nullptr));
}

}  // namespace
