// Maximising and restoring a window's layout, its smallest outer size, the
// visible rectangle of objects, and the window actions the window procedure
// and the window stack ask for.
#include "server/forms/window_ops.h"

#include <gtest/gtest.h>

#include "server/core/window_buffers.h"
#include "server/forms/areas.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_events.h"
#include "server/forms/resize_layout.h"
#include "server/render/sliders/slider_events.h"
#include "server/render/frames.h"
#include "server/forms/window_actions.h"
#include "server/objects/area_rec.h"
#include "server/objects/window_areas.h"
#include "tests/server/forms/layout_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class WindowOps : public LayoutTest {
 protected:
  void TearDown() override {
    frame_action_depth = 0;
    new_window_rect = {-1, -1, -1, -1};
    clear_state_flag(126);
    LayoutTest::TearDown();
  }
  // An open window of 300 x 200 with a button that stretches across it.
  int32_t stretching_window() {
    const int32_t t = layout_tree(300, 200, {{QE_BTEXT, 10, -50, 280, 20, 0x40000}});
    id_ = open(t);
    EXPECT_GT(id_, 0);
    return t;
  }
  int32_t id_ = 0;
};

TEST_F(WindowOps, MaximiseAndRestoreLayTheWindowOut) {
  const int32_t t = stretching_window();
  window_rec* w = record(id_);
  obj_rec* tree = head(t);
  area_rec a;
  ASSERT_EQ(calc_window_areas(tree, &a), 0);
  const QeRect frame = a.rect[kAreaObject];
  int32_t mx, my, mw, mh;
  ASSERT_EQ(monitor_rect_of_obj(tree, &mx, &my, &mw, &mh), 0);

  EXPECT_EQ(maximize_window(w, &a), 0);
  EXPECT_NE(tree->attr & 0x40, 0u);
  EXPECT_EQ(w->normal_x, frame.x);
  EXPECT_EQ(w->normal_w, frame.w);
  EXPECT_EQ(tree->width, mw);
  EXPECT_EQ(tree->height, mh);
  EXPECT_GT(piece(t, 0)->width, 280);  // laid out to the work area
  EXPECT_EQ(maximizing, 0);

  EXPECT_EQ(restore_window(w), 0);
  EXPECT_EQ(tree->attr & 0x40, 0u);
  EXPECT_NE(tree->attr & 0x20, 0u);  // its rectangle is the client area again
  EXPECT_EQ(maximizing, 0);

  // A saved placement off the screen is brought back where it can be grabbed.
  w->normal_x = 5000;
  tree->attr |= 0x40;
  EXPECT_EQ(restore_window(w), 0);
  EXPECT_LT(w->normal_x, screen_state().width_1 + 1);

  EXPECT_EQ(maximize_window(nullptr, nullptr), -1);
  EXPECT_EQ(restore_window(nullptr), -1);
  window_rec broken;
  broken.tree = reinterpret_cast<obj_rec*>(intptr_t(64));
  EXPECT_EQ(maximize_window(&broken, nullptr), -1);
}

TEST_F(WindowOps, TheOuterSizeIsTheMinimumWithTheMenuBand) {
  const int32_t t = layout_tree(300, 200, {{QE_ETEXT, 10, -150, 100, 20}});
  int32_t w = -1, h = -1;
  EXPECT_EQ(window_outer_size(head(t), &w, &h), 0);  // not shown in a window
  ASSERT_GT(open(t), 0);
  EXPECT_EQ(window_outer_size(head(t), &w, &h), 1);
  EXPECT_EQ(w, 110);
  EXPECT_EQ(h, 150);
  head(t)->elements |= 0x1000;
  EXPECT_EQ(window_outer_size(head(t), &w, &h), 1);
  EXPECT_EQ(h, 150 + window_metrics().menu_height);
  EXPECT_EQ(window_outer_size(nullptr, &w, &h), 0);
}

TEST_F(WindowOps, VisibleRectanglesAreClippedToTheirContainers) {
  const int32_t t = layout_tree(300, 200, {{QE_REGISTER, 10, -100, 100, 60},
                                           {QE_BTEXT, 80, -80, 60, 20},
                                           {QE_V_LINE, 150, -150, 0, 100},
                                           {QE_BTEXT, 350, -50, 30, 20}});
  piece(t, 1)->refer_to_obj = piece(t, 0)->name;
  piece(t, 2)->design = 3;
  QeRect r;
  EXPECT_EQ(object_visible_rect(piece(t, 1), &r), 0);  // no window yet
  EXPECT_EQ(r.w, 0);
  ASSERT_GT(open(t), 0);
  area_rec a;
  ASSERT_EQ(calc_window_areas(head(t), &a), 0);
  const QeRect c = a.rect[kAreaClient];
  const int32_t top = c.y + c.h;
  EXPECT_EQ(object_visible_rect(piece(t, 1), &r), 1);
  EXPECT_EQ(r.x, c.x + 80);
  EXPECT_EQ(r.y, top - 80);
  EXPECT_EQ(r.w, 30);  // cut at the register's right edge
  EXPECT_EQ(object_visible_rect(piece(t, 2), &r), 1);
  EXPECT_EQ(r.w, 3);  // a line is as thick as its style
  EXPECT_EQ(object_visible_rect(piece(t, 3), &r), 0);  // right of the client area
  set_state_flag(126);
  EXPECT_EQ(object_visible_rect(piece(t, 3), &r), 1);
  clear_state_flag(126);

  EXPECT_EQ(clip_to_object(piece(t, 3)), 0);
  EXPECT_EQ(clip_to_object(head(t)), 1);
  EXPECT_EQ(drawing_state().clip.w, c.w);
  EXPECT_EQ(clip_to_object(piece(t, 1)), 1);
  EXPECT_EQ(drawing_state().clip.w, 30);
}

TEST_F(WindowOps, ActionsRunOnceAtATimeOnWindowsOfTheStack) {
  const int32_t t = stretching_window();
  window_rec* w = record(id_);
  frame_action_depth = 1;
  EXPECT_EQ(window_frame_action(w, nullptr, nullptr, -1, kFrameActionRequest), -1);
  frame_action_depth = 0;
  window_rec stray;
  stray.tree = head(t);
  EXPECT_EQ(window_frame_action(&stray, nullptr, nullptr, -1, kFrameActionRequest), -1);
  EXPECT_EQ(window_frame_action(nullptr, nullptr, nullptr, -1, kFrameActionRequest), -1);

  // A size the platform window already has is applied to the layout.
  new_window_rect = {100, 100, 400, 200};
  frame_action_depth = 1;  // nested, as from the window procedure
  (void)window_frame_action(w, nullptr, nullptr, kEventSize, kFrameActionApplySize);
  frame_action_depth = 0;
  EXPECT_EQ(piece(t, 0)->width, 380);
  EXPECT_EQ(new_window_rect.w, -1);
}

// What a held scroll arrow of the window saw: the 3D colours and flag 26.
int32_t seen_triple = -1, seen_arrow_flag = -1;

TEST_F(WindowOps, UnderFlag38AWindowFrameIsWorkedInTheDesignShades) {
  const int32_t t = stretching_window();
  obj_rec* tree = head(t);
  tree->elements = 0x1c0;
  tree->v_length = 100;
  area_rec a;
  ASSERT_EQ(calc_window_areas(tree, &a), 0);
  const QeRect up = a.rect[kAreaUp];
  ASSERT_GT(up.w, 0);
  arrow_held = [] { seen_triple = current_3d_triple(), seen_arrow_flag = test_state_flag(26); };
  const int32_t caller = 12 | 13 << 8 | 14 << 16;
  struct Case {
    const char* what;
    bool flag_38;
    int32_t triple, arrow_flag;
  } cases[] = {{"design shades", true, 35 | 79 << 8 | 80 << 16, 1}, {"the caller's without the flag", false, caller, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.flag_38) set_state_flag(38);
    else clear_state_flag(38);
    restore_3d_colors(caller);
    seen_triple = seen_arrow_flag = -1;
    int32_t x = up.x + up.w / 2, y = up.y + up.h / 2;
    held_at(x, y);
    release(x, y);
    (void)window_frame_action(record(id_), &x, &y, -1, kFrameActionPress);
    EXPECT_EQ(seen_triple, c.triple);
    EXPECT_EQ(seen_arrow_flag, c.arrow_flag);
    EXPECT_EQ(current_3d_triple(), caller);
    EXPECT_EQ(test_state_flag(26), 0);
  }
  clear_state_flag(38);
  arrow_held = nullptr;
}

TEST_F(WindowOps, MaximiseRequestsToggleThroughThePlatform) {
  const int32_t t = stretching_window();
  window_rec* w = record(id_);
  head(t)->elements |= 0x4;

  EXPECT_EQ(window_frame_action(w, nullptr, nullptr, kEventMaximized, kFrameActionRequest), kEventMaximized);

  EXPECT_NE(head(t)->attr & 0x40, 0u);
  EXPECT_TRUE(screen_state().display->state(platform::WindowId(id_))->maximized);
  w = record(id_);
  ASSERT_TRUE(w);
  EXPECT_EQ(window_frame_action(w, nullptr, nullptr, kEventMaximized, kFrameActionRequest), kEventNormalized);
  EXPECT_EQ(head(t)->attr & 0x40, 0u);
  // A window that cannot be maximised refuses.
  head(t)->elements &= ~0x4;
  head(t)->handle &= ~0x40000u;
  w = record(id_);
  EXPECT_EQ(window_frame_action(w, nullptr, nullptr, kEventMaximized, kFrameActionRequest), -1);
}

}  // namespace
