// Presses on windows that own others, and the frame commands that a task
// with several windows may refuse.
#include <gtest/gtest.h>

#include "server/core/window_stack.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "server/win32/window_activation.h"
#include "server/win32/window_placement.h"
#include "server/win32/windows.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/win32/window_proc_fixture.h"

namespace qe {
namespace {

using platform::Rect;

class WindowActivation : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    // A task of this process, so that it counts as running when events come.
    run_task_as(task_);
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    window_stack().clear();
    window_stack().push_back(window_rec{});
    window_stack()[0].window = int32_t(s.server_window);
    // The task shows A and, above it, B owned by A.
    a_ = add_window(0, 10);
    b_ = add_window(1, 40);
    WindowRecords& r = window_records();
    r.records[r.count].window = a_;
    r.records[r.count].owner = a_;
    r.records[r.count + 1].window = b_;
    r.records[r.count + 1].owner = a_;
    r.count += 2;
  }
  void TearDown() override {
    WindowRecords& r = window_records();
    r.records[r.count - 1] = {};
    r.records[r.count - 2] = {};
    r.count -= 2;
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    test::ObjectModel::TearDown();
  }
  platform::WindowId add_window(int i, int32_t at) {
    return test::stack_plain_window(trees_[i], int16_t(i + 1), task_, Rect::from_xywh(at, at, 120, 90));
  }
  int32_t queued_events() const { return server_area().module(task_)->events.fifo.used / 48; }
  ScreenState& s = screen_state();
  obj_rec trees_[2][3]{};
  platform::WindowId a_ = 0, b_ = 0;
  int32_t task_ = 1;
};

TEST_F(WindowActivation, APressOnAnOwnerIsEaten) {
  s.display->set_focus(b_);
  const platform::WindowId active = s.display->active();
  EXPECT_EQ(mouse_activation(a_, 1), kMouseNoActivateEat);
  EXPECT_EQ(s.display->focus(), b_);  // B keeps the focus, A was not activated
  EXPECT_EQ(s.display->active(), active);
  // Without a focused window of the task its last window is activated.
  s.display->set_focus(0);
  EXPECT_EQ(mouse_activation(a_, 1), kMouseNoActivateEat);
  EXPECT_EQ(s.display->focus(), b_);
  // The owned window itself is activated.
  s.display->set_focus(0);
  EXPECT_EQ(mouse_activation(b_, 1), kMouseActivate);
  EXPECT_EQ(s.display->focus(), b_);
}

TEST_F(WindowActivation, MaximiseOfAnUnfocusedWindowOfATaskWithTwoIsRefused) {
  window_rec& a = window_stack()[1];
  a.focus_state = 0;
  const int32_t before = queued_events();
  s.display->show(a_, platform::ShowCommand::Maximize);  // the display acted first
  EXPECT_EQ(system_command(a_, SysCommand::Maximize), 0);
  EXPECT_FALSE(s.display->state(a_)->maximized);
  EXPECT_EQ(trees_[0][0].attr & 0x40, 0u);
  EXPECT_EQ(queued_events(), before);
  // Focused, it is carried out: maximised bit and one event.
  a.focus_state = 1;
  s.display->show(a_, platform::ShowCommand::Maximize);
  EXPECT_EQ(system_command(a_, SysCommand::Maximize), 1);
  EXPECT_TRUE(s.display->state(a_)->maximized);
  EXPECT_EQ(trees_[0][0].attr & 0x40, 0x40u);
  EXPECT_EQ(queued_events(), before + 1);
  // Restoring it while B has the focus is refused: it stays maximised.
  a.focus_state = 0;
  s.display->show(a_, platform::ShowCommand::Restore);
  EXPECT_EQ(system_command(a_, SysCommand::Restore), 0);
  EXPECT_TRUE(s.display->state(a_)->maximized);
  EXPECT_EQ(trees_[0][0].attr & 0x40, 0x40u);
}

TEST_F(WindowActivation, MinimiseAndWindowsOffTheStack) {
  const int32_t before = queued_events();
  EXPECT_EQ(system_command(a_, SysCommand::Minimize), 1);
  EXPECT_EQ(window_stack()[1].display_state, 2);
  EXPECT_EQ(queued_events(), before + 1);
  EXPECT_EQ(system_command(0x7777, SysCommand::Maximize), -1);
  EXPECT_EQ(mouse_activation(0x7777, 1), kMouseNoActivate);
  EXPECT_EQ(activate_hwnd(0x7777), 0);
}

TEST_F(WindowActivation, PlacementAnswersTheStateAndTheNormalRectangle) {
  const window_rec& a = window_stack()[1];
  const Rect client = *s.display->client_rect(a_);
  QeRect place{};
  EXPECT_EQ(get_window_placement(a, &place), kEventNormalized);
  const QeRect normal{client.left, s.height_1 + 1 - client.bottom, int32_t(client.width()), int32_t(client.height())};
  EXPECT_EQ(place.x, normal.x);
  EXPECT_EQ(place.y, normal.y);
  EXPECT_EQ(place.w, normal.w);
  EXPECT_EQ(place.h, normal.h);
  // Maximised or minimised, the normal rectangle stays what it was.
  s.display->show(a_, platform::ShowCommand::Maximize);
  EXPECT_EQ(get_window_placement(a, &place), kEventMaximized);
  EXPECT_EQ(place.w, normal.w);
  EXPECT_EQ(place.y, normal.y);
  s.display->show(a_, platform::ShowCommand::Minimize);
  EXPECT_EQ(get_window_placement(a, &place), kEventMinimized);
  EXPECT_EQ(place.x, normal.x);
}

TEST_F(WindowActivation, SizeLimitsAheadOfResizes) {
  WindowRecords& r = window_records();
  window_dc_rec& a_rec = r.records[window_record_index(a_)];
  window_dc_rec& b_rec = r.records[window_record_index(b_)];
  const Rect b_client = *s.display->client_rect(b_);
  // Fixed-size mode: a form window may shrink to 32 x 32, a window without
  // tree keeps its size exactly.
  a_rec.opened_with_tree = b_rec.opened_with_tree = 1;
  window_stack()[2].tree = nullptr;
  SizeLimits a = window_size_limits(a_);
  EXPECT_TRUE(a.apply);
  EXPECT_EQ(a.min, (platform::Size{32, 32}));
  const SizeLimits b = window_size_limits(b_);
  EXPECT_TRUE(b.apply);
  EXPECT_EQ(b.min, (platform::Size{int32_t(b_client.width()), int32_t(b_client.height())}));
  EXPECT_EQ(b.max, b.min);
  EXPECT_TRUE(apply_size_limits(b_));
  // The drawing flag the opening sets does not change the limits given ahead.
  set_state_flag(14);
  EXPECT_EQ(window_size_limits(b_).min, b.min);
  clear_state_flag(14);
  // Outside fixed-size mode the tree's outer size is the minimum; a window
  // without tree gets nothing.
  a_rec.opened_with_tree = b_rec.opened_with_tree = 0;
  trees_[0][0].width = 150;
  trees_[0][0].height = 100;
  // An edit field that needs the whole window.
  obj_rec& field = trees_[0][1];
  field.typ = QE_ETEXT;
  field.x = 0, field.y = -100, field.width = 150, field.height = 100;
  field.refer_to_obj = field.refer_to_nr = -1;
  trees_[0][2].typ = QE_END_OF_TREE;
  a = window_size_limits(a_);
  EXPECT_TRUE(a.apply);
  EXPECT_EQ(a.min, (platform::Size{150, 100}));
  EXPECT_FALSE(window_size_limits(b_).apply);
  int32_t w = 0, h = 0;
  EXPECT_EQ(window_min_track_size(s.server_window, &w, &h), 0);
  EXPECT_FALSE(apply_size_limits(0x7777));
}

}  // namespace
}  // namespace qe
