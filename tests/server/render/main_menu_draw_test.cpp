// Main-menu entries drawn by object drawing into a form on the memory display:
// shown in the form when the window has no menu bar, left to the bar otherwise.
#include <gtest/gtest.h>

#include "platform/menu.h"
#include "server/core/design_colors.h"
#include "server/objects/trees.h"
#include "server/render/object_draw.h"
#include "server/win32/menu_objects.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/render/object_shot.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr int32_t kTitle = 50, kMenuColour = 4, kInk = 2;

class MainMenuDraw : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    design_header& d = design_state().settings;
    saved_ = d;
    d.menu_color = kMenuColour;
    d.menu_text_color = kInk;
    tree_ = window_tree(100, 100, 200, 120);
    ASSERT_EQ(obj_insert(tree_, QE_MAIN_MENU, 0, kTitle, nullptr, -1, -1), kTitle);
    obj_rec* t = title();
    t->x = 10, t->y = -40, t->width = 60, t->height = 20;
    t->handle = 1;
    set_obj_text(t, u"File");
  }
  void TearDown() override {
    design_state().settings = saved_;
    FormOpen::TearDown();
  }
  obj_rec* title() { return find_obj(tree_, kTitle); }
  Shot shot() const { return Shot::take(90, 90, 220, 140); }

  int32_t tree_ = -1;
  design_header saved_{};
};

TEST_F(MainMenuDraw, AFormWithoutABarShowsItsTitleOnTheMenuColour) {
  head(tree_)->attr |= kWindowNoMenuBar;
  const int32_t window = open(tree_);
  ASSERT_GT(window, 0);
  EXPECT_EQ(screen_state().display->menus().bar_of(platform::WindowId(window)), platform::kNoMenu);
  ASSERT_EQ(obj_draw(title(), head(tree_)), 0);
  const Shot s = shot();
  const QeRect back = s.box(kMenuColour);
  EXPECT_EQ(back.w, 60);
  EXPECT_EQ(back.h, 20);
  const QeRect ink = s.box_of(Shot::green);
  ASSERT_GT(s.ink(), 0);
  EXPECT_GE(ink.x, back.x);
  EXPECT_LE(ink.x + ink.w, back.x + back.w);
}

TEST_F(MainMenuDraw, AWindowWithABarLeavesItsTitlesToTheBar) {
  const int32_t window = open(tree_);
  ASSERT_GT(window, 0);
  ASSERT_NE(screen_state().display->menus().bar_of(platform::WindowId(window)), platform::kNoMenu);
  const Shot before = shot();
  ASSERT_EQ(obj_draw(title(), head(tree_)), 0);
  EXPECT_TRUE(shot() == before);
}

}  // namespace
