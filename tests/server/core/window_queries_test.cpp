// Register-page clipping and the small window queries, as tables over trees
// built in memory.
#include "server/core/window_queries.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/core/window_buffers.h"
#include "server/objects/object.h"
#include "server/render/draw_background.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

class RegisterPageClip : public ::testing::Test {
 protected:
  // A 200 x 120 window at (100, 100) with a register (number 50) whose page
  // is its rectangle.
  void SetUp() override {
    tree.assign(2, obj_rec{});
    tree[0].typ = QE_FIRSTOBJECT;
    tree[0].x = 100, tree[0].y = 100, tree[0].width = 200, tree[0].height = 120;
    tree[0].refer_to_obj = tree[0].refer_to_nr = -1;
    tree[1].typ = QE_END_OF_TREE;
    obj_rec& r = add({10, -110, 180, 100}, -1);
    r.typ = QE_REGISTER;
    r.name = 50;
  }
  obj_rec& add(QeRect rect, int16_t owner) {
    obj_rec o{};
    o.typ = QE_TEXT;
    o.x = rect.x, o.y = rect.y, o.width = rect.w, o.height = rect.h;
    o.refer_to_obj = owner, o.refer_to_nr = 0;
    o.name = int16_t(tree.size());
    tree.insert(tree.end() - 1, o);
    return tree[tree.size() - 2];
  }
  std::vector<obj_rec> tree;
};

TEST_F(RegisterPageClip, HowMuchOfAPageObjectShows) {
  struct Case {
    const char* what;
    QeRect object;
    std::vector<QeRect> later;
    int32_t code;
    QeRect out;  // window coordinates
  } cases[] = {
      {"alone", {20, -50, 30, 20}, {}, 2, {20, -50, 30, 20}},
      {"under one", {20, -50, 30, 20}, {{10, -60, 60, 40}}, 0, {}},
      {"partly under one", {20, -50, 30, 20}, {{40, -40, 30, 20}}, 1, {40, -40, 10, 10}},
      {"under two", {20, -50, 30, 20}, {{40, -40, 30, 20}, {10, -55, 15, 10}}, 3, {20, -50, 30, 20}},
      {"beyond the page", {150, -50, 60, 20}, {}, 1, {150, -50, 40, 20}},
      {"outside the page", {195, -50, 20, 20}, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    add(c.object, 50);
    for (const QeRect& l : c.later) add(l, 50);
    add({0, -119, 200, 119}, -1);  // not on the page: never counts
    obj_rec* o = &tree[2];
    QeRect out{-1, -1, -1, -1};
    EXPECT_EQ(clip_to_register_page(&tree[0], o, &out), c.code) << c.what;
    if (c.code == 0) continue;
    EXPECT_EQ(out.x, c.out.x + 100) << c.what;
    EXPECT_EQ(out.y, c.out.y + 220) << c.what;
    EXPECT_EQ(out.w, c.out.w) << c.what;
    EXPECT_EQ(out.h, c.out.h) << c.what;
  }
}

TEST_F(RegisterPageClip, ARegisterNotFoundGivesOne) {
  add({20, -50, 30, 20}, 77);
  QeRect out{};
  EXPECT_EQ(clip_to_register_page(&tree[0], &tree[2], &out), 1);
}

TEST(WindowQueries, ShownTreesAndBufferedObjects) {
  obj_rec t{};
  t.typ = QE_FIRSTOBJECT;
  EXPECT_EQ(obj_if_shown(&t), &t);
  t.attr = 0x800;
  EXPECT_EQ(obj_if_shown(&t), nullptr);
  t.attr = 0;
  set_state_flag(40);
  EXPECT_EQ(obj_if_shown(&t), nullptr);
  clear_state_flag(40);
  EXPECT_EQ(obj_if_shown(nullptr), nullptr);
  EXPECT_EQ(proto_obj_event("event %ld", &t, 3), 0);  // the protocol is off
}

TEST(WindowQueries, MainMenusAskBit2OfTheirWindowsMode) {
  std::vector<obj_rec> tree(4);
  tree[0].typ = QE_FIRSTOBJECT;
  tree[0].attr = 0x1000;  // drawn through its own buffer
  tree[1].typ = QE_MAIN_MENU;
  tree[2].typ = QE_TEXT;
  tree[3].typ = QE_END_OF_TREE;
  screen_state().bits = 32;
  ASSERT_EQ(get_window_buffer_mode(&tree[0]), 7);
  EXPECT_EQ(window_mode_bit2(&tree[2]), 2);
  EXPECT_EQ(obj_window_mode(&tree[1]), 2);
  EXPECT_EQ(obj_window_mode(&tree[2]), 4);
  EXPECT_TRUE(needs_underlay(&tree[2]));  // drawn in window mode
  EXPECT_FALSE(needs_underlay(&tree[0]));  // never the window itself
  tree[0].attr = 0;
  EXPECT_EQ(obj_window_mode(&tree[1]), 0);
  EXPECT_EQ(obj_window_mode(&tree[2]), 0);
  tree[2].color = 4;
  EXPECT_FALSE(needs_underlay(&tree[2]));
  tree[2].attr = 0x1000;  // a transparent text
  EXPECT_TRUE(needs_underlay(&tree[2]));
}

}  // namespace
}  // namespace qe
