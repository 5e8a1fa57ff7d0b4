// Outer rectangles, pool images and the top task window as tables.
#include <gtest/gtest.h>

#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/objects/object.h"
#include "server/render/object_geometry.h"

using namespace qe;

namespace {

obj_rec object(int16_t type, uint32_t attr = 0) {
  obj_rec o{};
  o.typ = type, o.attr = attr;
  o.x = 10, o.y = -50, o.width = 32, o.height = 32;
  return o;
}

TEST(ObjectGeometry, AFramedIconGridReachesOneFurther) {
  struct Case {
    int16_t type;
    uint32_t attr;
    int32_t columns, rows;
    int32_t w, h;
  } cases[] = {
      {QE_ICON, 0x400, 2, 1, 33, 33}, {QE_ICON, 0x400, 1, 3, 33, 33}, {QE_ICON, 0x400, 1, 1, 32, 32},
      {QE_ICON, 0, 2, 2, 32, 32},     {QE_TEXT, 0x400, 2, 2, 32, 32},
  };
  for (const Case& c : cases) {
    obj_rec o = object(c.type, c.attr);
    o.v_pos = c.columns << 16 | c.rows << 24;
    const QeRect r = object_outer_rect(&o);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, -50);
    EXPECT_EQ(r.w, c.w) << c.type << " " << c.columns << "x" << c.rows;
    EXPECT_EQ(r.h, c.h);
  }
  const QeRect none = object_outer_rect(nullptr);
  EXPECT_EQ(none.w, 0);
}

TEST(ObjectGeometry, PoolImagesByTypeAsATable) {
  struct Case {
    int16_t type;
    uint32_t attr;
    int16_t structur, h_pos;
    bool uses;
  } cases[] = {
      {QE_BICON, 0x100000, 3, 0, true},       {QE_SUB_MENU, 0x100000, 0, 0, true},
      {QE_ICON, 0x100000, -1, 0, false},      {QE_ICON, 0, 3, 0, false},
      {QE_TEXT, 0x100000, 3, 0, false},       {QE_SLIDER_BOX, 0, -1, 0x81, true},
      {QE_SLIDER_BOX, 0x100000, 3, 0x1, false},
  };
  for (const Case& c : cases) {
    obj_rec o = object(c.type, c.attr);
    o.structur = c.structur, o.h_pos = c.h_pos;
    EXPECT_EQ(object_uses_pool_image(&o), c.uses) << c.type;
  }
}

TEST(ObjectGeometry, TheTopTaskWindowIsTheTopOneOfTheServedTask) {
  auto& stack = window_stack();
  const auto saved = stack;
  stack.clear();
  const int32_t me = current_task();
  window_rec bottom, below, top;
  below.task = top.task = me;
  below.window = 11, top.window = 12;
  stack = {bottom, below, top};
  EXPECT_TRUE(is_top_task_window(&stack[2]));
  EXPECT_FALSE(is_top_task_window(&stack[1]));
  stack[2].parent = 11;  // attached to a window of its own task
  EXPECT_FALSE(is_top_task_window(&stack[2]));
  stack[1].task = me + 1;  // the parent is another task's
  EXPECT_TRUE(is_top_task_window(&stack[2]));
  stack[2].task = me + 1;
  EXPECT_FALSE(is_top_task_window(&stack[2]));
  EXPECT_FALSE(is_top_task_window(nullptr));
  stack = saved;
}

TEST(ObjectGeometry, TaskNamesNeedALiveSlot) {
  for (int32_t slot : {-1, 0, 100000}) {
    EXPECT_FALSE(is_ime_task(slot));
    EXPECT_FALSE(is_keyboard_task(slot));
  }
}

}  // namespace
