// Window trees built from a table of objects, for the resize layout and the
// splitter limits: every object's designed rectangle is its first one.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "tests/server/forms/frame_fixture.h"

namespace qe::test {

struct Piece {
  int16_t type;
  int32_t x, y, w, h;
  uint32_t attr = 0;
  uint32_t handle = 0;
};

class LayoutTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The rectangle a layout is given is the client area.
    set_state_flag(14);
    // Events go to task 1: it is this process, so waking it does not find it dead.
    run_task_as(1);
  }
  // A window of w x h (client area) holding the pieces, numbered from 1 in
  // the tree; its tree number.
  int32_t layout_tree(int32_t w, int32_t h, const std::vector<Piece>& pieces, uint32_t tree_attr = 0) {
    set_current_task(1);
    make_resource_current(current_rsc());
    const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    EXPECT_GE(t, 0);
    obj_rec* head = find_obj(t, -1);
    set(head, {QE_FIRSTOBJECT, 100, 100, w, h});
    head->attr |= tree_attr;
    first_ = 100 * (t + 1);
    for (size_t i = 0; i < pieces.size(); ++i) {
      const int32_t n = first_ + int32_t(i);
      EXPECT_EQ(obj_insert(t, pieces[i].type, 0, n, nullptr, -1, -1), n);
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
      obj_rec* o = piece(t, int32_t(i));
      set(o, pieces[i]);
      o->attr = pieces[i].attr;
      o->handle = pieces[i].handle;
      o->refer_to_obj = o->refer_to_nr = -1;
    }
    return t;
  }
  obj_rec* piece(int32_t tree, int32_t i) { return find_obj(tree, first_ + i); }
  static void set(obj_rec* o, const Piece& p) {
    o->x = o->design_rect[0] = p.x;
    o->y = o->design_rect[1] = p.y;
    o->width = o->design_rect[2] = p.w;
    o->height = o->design_rect[3] = p.h;
  }
  int32_t first_ = 0;
};

}  // namespace qe::test
