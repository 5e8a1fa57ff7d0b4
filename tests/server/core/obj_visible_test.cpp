// Whether objects are shown, as a table over a small tree in memory.
#include "server/core/obj_visible.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/objects/lookup.h"

namespace qe {
namespace {

class ObjVisibleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.assign(2, obj_rec{});
    tree[0].typ = QE_FIRSTOBJECT;
    tree[0].refer_to_obj = tree[0].refer_to_nr = -1;
    tree[1].typ = QE_END_OF_TREE;
  }
  void TearDown() override {
    for (int f : {68, 235, 240, 246}) clear_state_flag(f);
  }
  // Inserts an object before the end record; its index.
  size_t add(int16_t type, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour) {
    obj_rec o{};
    o.typ = type;
    o.x = x, o.y = y, o.width = w, o.height = h;
    o.color = colour;
    o.refer_to_obj = o.refer_to_nr = -1;
    o.name = int16_t(tree.size());
    tree.insert(tree.end() - 1, o);
    return tree.size() - 2;
  }
  std::vector<obj_rec> tree;
};

TEST_F(ObjVisibleTest, HiddenSizesFlagsAndRegisterPages) {
  const size_t r = add(QE_REGISTER, 0, -200, 200, 180, 9);
  tree[r].name = 5;
  tree[r].structur = -1;  // no state table: page 0 is shown
  struct Case {
    const char* name;
    int16_t type;
    uint32_t attr;
    int32_t width;
    int16_t page;
    int flag;
    int32_t expected;
  } cases[] = {
      {"hidden", QE_TEXT, 0x100, 20, -1, 0, 0},
      {"no width", QE_TEXT, 0, 0, -1, 0, 0},
      {"main menu without width", QE_MAIN_MENU, 0, 0, -1, 0, 1},
      {"plain", QE_TEXT, 0, 20, -1, 0, 1},
      {"hidden under flag 246", QE_TEXT, 0x100, 20, -1, 246, 1},
      {"flag 68", QE_TEXT, 0, 20, -1, 68, 0},
      {"on the shown page", QE_TEXT, 0, 20, 0, 0, 1},
      {"on another page", QE_TEXT, 0, 20, 1, 0, 0},
      {"hidden line with handle 1", QE_H_LINE, 0x100, 0, -1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t i = add(c.type, 10, -100, c.width, 20, 7);
    tree[i].attr = c.attr;
    if (c.type == QE_H_LINE) tree[i].handle = 1;
    if (c.page >= 0) tree[i].refer_to_obj = 5, tree[i].refer_to_nr = c.page;
    if (c.flag) set_state_flag(c.flag);
    EXPECT_EQ(obj_is_visible(&tree[i]), c.expected);
    if (c.flag) clear_state_flag(c.flag);
  }
  // Scrolled out of the register's page; not tested under flag 240.
  const size_t off = add(QE_TEXT, 500, -100, 20, 20, 7);
  tree[off].refer_to_obj = 5, tree[off].refer_to_nr = 0;
  EXPECT_EQ(obj_is_visible(&tree[off]), 0);
  set_state_flag(240);
  EXPECT_EQ(obj_is_visible(&tree[off]), 1);
  clear_state_flag(240);
  // A bitmap under a register of its own level.
  const size_t bm = add(QE_BITMAP, 10, -100, 20, 20, 7);
  EXPECT_EQ(obj_is_visible(&tree[bm]), 0);
  tree[r].attr = 0x4000000;
  EXPECT_EQ(obj_is_visible(&tree[bm]), 1);
  EXPECT_EQ(obj_is_visible(nullptr), 0);
}

}  // namespace
}  // namespace qe
