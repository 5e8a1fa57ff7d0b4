// Presses on the titles of a form window's bar on the display in memory:
// the right button marks the title and reports it, the left button of a
// window in an event mode clicks the title instead of opening its menu.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/menu.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/win32/display_open.h"
#include "server/win32/menu_objects.h"
#include "server/win32/menu_title_drag.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/window_proc.h"
#include "server/win32/windows.h"
#include "tests/server/win32/menu_fixture.h"
#include "tests/server/task_events.h"

namespace qe {
namespace {

using platform::Injector;
using platform::MouseButton;

constexpr uint8_t kMarked = 0x10;

class MenuTitlePress : public test::MenuForm {
 protected:
  void SetUp() override {
    MenuForm::SetUp();
    pointer_proc_state() = PointerProcState{};
    pointer_button_word() = 0;
  }
  void TearDown() override {
    main_loop_hooks().poll_input = nullptr;
    MenuForm::TearDown();
  }

  void open_form(uint8_t event_mode, uint32_t handle) {
    head()->event_mode = event_mode;
    head()->handle = handle;
    ASSERT_TRUE(attach_form());
    pump();
    (void)events();
  }
  std::vector<raw_event> events() { return test::task_events(kTask, test::Events::Take); }
  static int32_t code(const raw_event& e) { return int16_t(e.w[0] & 0xFFFF); }
  static int32_t key(const raw_event& e) { return e.w[6]; }
  static int32_t object(const raw_event& e) { return e.w[2]; }
  std::vector<int32_t> marked() {
    std::vector<int32_t> out;
    for (int32_t n : {10, 11, 12, 13})
      if (obj(n)->stat & kMarked) out.push_back(n);
    return out;
  }
};

TEST_F(MenuTitlePress, RightPressOnATitleMarksItAloneAndReportsPressAndRelease) {
  open_form(0, 1);
  obj(11)->stat |= kMarked;
  obj(12)->stat |= kMarked;
  Injector in(*s.display);
  in.move(title_centre(1));
  pump();
  (void)events();
  in.button(MouseButton::Right, true);
  pump();
  auto got = events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(code(got[0]), -34);
  EXPECT_EQ(key(got[0]), int32_t(kButtonCodeRight));
  EXPECT_EQ(object(got[0]), 11);
  EXPECT_EQ(marked(), std::vector<int32_t>{11});
  in.button(MouseButton::Right, false);
  pump();
  got = events();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(code(got[0]), -37);
  EXPECT_EQ(object(got[0]), 11);
  EXPECT_EQ(marked(), std::vector<int32_t>{11});
}

TEST_F(MenuTitlePress, LeftClickOnATitleOpensItsMenuOrInAnEventModeReportsTheTitle) {
  struct Case {
    uint8_t event_mode;
    bool reported;
  } cases[] = {{1, true}, {3, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.event_mode));
    open_form(c.event_mode, 1);
    Injector in(*s.display);
    in.move(title_centre(1));
    pump();
    (void)events();
    in.button(MouseButton::Left, true);
    in.button(MouseButton::Left, false);
    pump();
    const auto got = events();
    if (c.reported) {
      EXPECT_FALSE(menus().tracking());
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(code(got[0]), 11);
      EXPECT_EQ(key(got[0]), kTitleEventKey);
    } else {
      EXPECT_TRUE(menus().tracking());
      in.key(platform::vk::kEscape, 1, true);
      in.key(platform::vk::kEscape, 1, false);
      pump();
      for (const raw_event& e : got) EXPECT_NE(key(e), kTitleEventKey);
    }
    EXPECT_EQ(obj(11)->stat & 0x8, 0);  // no longer drawn pressed
    EXPECT_FALSE(test_state_flag(7));
    s.display->destroy_window(w_);
    window_stack().pop_back();
  }
}

TEST_F(MenuTitlePress, ATitleDragStartedWhileOneRunsDoesNothing) {
  open_form(1, 1);
  Injector in(*s.display);
  in.move(title_centre(0));
  pump();
  (void)events();
  static platform::Event second;
  static int32_t nested = -1;
  static Injector* injector = nullptr;
  injector = &in;
  second.type = platform::EventType::PointerButton;
  second.window = w_;
  second.button = MouseButton::Left;
  second.down = true;
  second.area = platform::PointerArea::MenuBar;
  second.screen = title_centre(1);
  // While the first press waits, a second one comes; then the button goes up.
  main_loop_hooks().poll_input = [] {
    if (nested == -1) {
      nested = menu_title_drag(second);
      injector->button(MouseButton::Left, false);
    }
    screen_state().display->deliver_events(window_proc());
    return 1;
  };
  in.button(MouseButton::Left, true);
  pump();
  EXPECT_EQ(nested, 0);
  const auto got = events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(code(got[0]), 10);  // the first title's click only
  // Once it ended, a title press is taken again.
  main_loop_hooks().poll_input = nullptr;
  in.move(title_centre(1));
  in.button(MouseButton::Left, true);
  in.button(MouseButton::Left, false);
  pump();
  const auto again = events();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(code(again[0]), 11);
}

TEST_F(MenuTitlePress, ADraggedTitleReportsWhereItLanded) {
  open_form(1, 1);
  main_loop_hooks().poll_input = [] {
    screen_state().display->deliver_events(window_proc());
    return 1;
  };
  struct Case {
    const char* what;
    platform::Point to;
    int32_t object;
  } cases[] = {
      {"on the other title", title_centre(1), 11},
      {"in its own form", {kClient.left + 150, kClient.top + 100}, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Injector in(*s.display);
    const platform::Point from = title_centre(0);
    in.move(from);
    pump();
    (void)events();
    in.button(MouseButton::Left, true);
    in.move(c.to);
    in.button(MouseButton::Left, false);
    pump();
    const auto got = events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(code(got[0]), 10);
    EXPECT_EQ(key(got[0]), kTitleEventKey);
    EXPECT_EQ(got[0].w[2], c.object);
    EXPECT_EQ(got[0].w[4] & 0xffff, head()->name);  // the window it landed in
    EXPECT_FALSE(test_state_flag(7));
  }
}

TEST_F(MenuTitlePress, EventModeThreeDragsTheWholeBar) {
  open_form(3, 1);
  main_loop_hooks().poll_input = [] {
    screen_state().display->deliver_events(window_proc());
    return 1;
  };
  Injector in(*s.display);
  in.move(title_centre(1));
  pump();
  (void)events();
  in.button(MouseButton::Left, true);
  in.move({kClient.left + 150, kClient.top + 100});
  in.button(MouseButton::Left, false);
  pump();
  const auto got = events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(code(got[0]), 9);
  EXPECT_EQ(got[0].w[0] >> 16, 6);  // window 6
  EXPECT_EQ(key(got[0]), kTitleEventKey);
  EXPECT_EQ(got[0].w[2], -20);
}

}  // namespace
}  // namespace qe
