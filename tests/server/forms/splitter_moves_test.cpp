// A splitter line moved with its neighbours by their anchors, and the
// designed geometry recorded from the current one.
#include <gtest/gtest.h>

#include "server/forms/splitters.h"
#include "tests/server/forms/layout_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr uint32_t kKeepRight = 0x10000, kKeepTop = 0x20000, kStretchX = 0x40000, kStretchY = 0x80000;

class SplitterMoves : public LayoutTest {
 protected:
  void TearDown() override {
    clear_state_flag(76);
    LayoutTest::TearDown();
  }
  struct Expect {
    int32_t x, y, w, h;
  };
  void expect_rect(obj_rec* o, Expect e) {
    EXPECT_EQ(o->x, e.x);
    EXPECT_EQ(o->y, e.y);
    EXPECT_EQ(o->width, e.w);
    EXPECT_EQ(o->height, e.h);
  }
};

TEST_F(SplitterMoves, AHorizontalLineMovedUp) {
  // Panels above (y -90..-10) and below (y -190..-110) a line at y -100.
  struct Case {
    const char* what;
    uint32_t above, below;
    Expect a, b;
  } cases[] = {
      {"stretching above, free below", kStretchY, 0, {10, -80, 280, 70}, {10, -180, 280, 80}},
      {"free above, kept below", 0, kKeepTop, {10, -90, 280, 80}, {10, -190, 280, 80}},
      {"kept above, stretching below", kKeepTop, kStretchY, {10, -80, 280, 80}, {10, -190, 280, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t t = layout_tree(300, 200, {{QE_H_LINE, 10, -100, 280, 0, 0, 0x1},
                                             {QE_L_BOX, 10, -90, 280, 80, c.above},
                                             {QE_L_BOX, 10, -190, 280, 80, c.below}});
    set_state_flag(76);
    EXPECT_EQ(move_splitter(piece(t, 0), -90), 0);
    EXPECT_EQ(piece(t, 0)->y, -90);
    expect_rect(piece(t, 1), c.a);
    expect_rect(piece(t, 2), c.b);
    EXPECT_TRUE(piece(t, 1)->flag_d & 0x08);
  }
}

TEST_F(SplitterMoves, AVerticalLineMovedRight) {
  // Left of the line at x 150: a stretching list; right of it: a free and a
  // kept one; a box the line runs through is not beside it and stays.
  const int32_t t = layout_tree(300, 200, {{QE_V_LINE, 150, -190, 0, 180, 0, 0x1},
                                           {QE_L_BOX, 10, -100, 130, 80, kStretchX},
                                           {QE_L_BOX, 160, -100, 60, 80},
                                           {QE_L_BOX, 230, -100, 60, 80, kKeepRight},
                                           {QE_L_BOX, 120, -180, 60, 40, kKeepRight}});
  set_state_flag(76);
  EXPECT_EQ(move_splitter(piece(t, 0), 162), 0);
  EXPECT_EQ(piece(t, 0)->x, 162);
  expect_rect(piece(t, 1), {10, -100, 142, 80});
  expect_rect(piece(t, 2), {172, -100, 60, 80});
  expect_rect(piece(t, 3), {230, -100, 60, 80});
  expect_rect(piece(t, 4), {120, -180, 60, 40});
  EXPECT_TRUE(piece(t, 2)->flag_d & 0x10);
}

TEST_F(SplitterMoves, AnEditedTreeWithoutLayoutStays) {
  const int32_t t = layout_tree(300, 200, {{QE_V_LINE, 150, -190, 0, 180, 0, 0x1}, {QE_L_BOX, 160, -100, 60, 80}},
                                0x2000);
  head(t)->event_mode = 1;
  EXPECT_EQ(move_splitter(piece(t, 0), 170), 0);
  EXPECT_EQ(piece(t, 0)->x, 150);
  EXPECT_EQ(piece(t, 1)->x, 160);
  EXPECT_EQ(move_splitter(nullptr, 5), 0);
}

TEST_F(SplitterMoves, TheMoveIsDrawnUnlessATrialLayoutRuns) {
  const int32_t t = layout_tree(300, 200, {{QE_V_LINE, 150, -190, 0, 180, 0, 0x1}, {QE_L_BOX, 160, -100, 60, 80}});
  ASSERT_GT(open(t), 0);
  form_open_calls().clear();
  set_state_flag(76);
  EXPECT_EQ(move_splitter(piece(t, 0), 170), 0);
  EXPECT_EQ(piece(t, 1)->x, 180);
  EXPECT_TRUE(form_open_calls().empty());
  clear_state_flag(76);
  EXPECT_EQ(move_splitter(piece(t, 0), 160), 0);
  EXPECT_EQ(piece(t, 1)->x, 170);
  EXPECT_FALSE(calls_named("obj_draw").empty());
  // Only what changed is drawn again: from the line's new place (its outer
  // rectangle) to where the list ended before, not the whole window.
  draw_env* env = alloc_env();
  ASSERT_EQ(select_window_area(head(t), 0), 0);
  const int32_t ox = drawing_state().origin_x;
  free_env(env);
  EXPECT_GE(last_splitter_redraw.x, ox + 158);
  EXPECT_LE(last_splitter_redraw.x, ox + 160);
  EXPECT_EQ(last_splitter_redraw.x + last_splitter_redraw.w, ox + 240);
  EXPECT_EQ(last_splitter_redraw.h, 180);
}

TEST_F(SplitterMoves, TheCurrentGeometryBecomesTheDesign) {
  const int32_t t = layout_tree(300, 200, {{QE_L_BOX, 10, -100, 130, 80}}, kAttrGeometryTaken);
  obj_rec* list = piece(t, 0);
  list->x = 20, list->width = 150;
  head(t)->width = 320;
  save_reference_geometry(list);
  EXPECT_EQ(list->design_rect[0], 20);
  EXPECT_EQ(list->design_rect[2], 150);
  EXPECT_EQ(head(t)->design_rect[2], 320);  // the tree's rectangle is its client area
  EXPECT_EQ(head(t)->design_rect[3], 200);
  save_reference_geometry(nullptr);
}

}  // namespace
