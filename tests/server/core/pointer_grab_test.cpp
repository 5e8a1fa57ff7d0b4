// The grab of the pointer buttons as the request loop and command 57 keep it.
#include "server/core/pointer_grab.h"

#include <gtest/gtest.h>

#include "server/core/command_table.h"
#include "server/win32/pointer_proc.h"
#include "tests/server/win32/window_proc_fixture.h"

namespace qe {
namespace {

TEST(PointerGrabState, AnotherTasksUngrabChangesNothing) {
  pointer_grab() = PointerGrab{};
  note_pointer_grab(54, 3);
  EXPECT_TRUE(pointer_grab().active);
  note_pointer_grab(57, 4);
  EXPECT_EQ(ungrab_buttons(4), -1);
  EXPECT_TRUE(pointer_grab().active);
  EXPECT_EQ(pointer_grab().task, 3);
  note_pointer_grab(57, 3);
  EXPECT_EQ(ungrab_buttons(3), 0);
  EXPECT_FALSE(pointer_grab().active);
  EXPECT_EQ(pointer_grab().task, -1);
  EXPECT_EQ(ungrab_buttons(-1), -1);  // no grab: -1 is nobody
  note_pointer_grab(13, 5);           // other commands leave it alone
  EXPECT_FALSE(pointer_grab().active);
}

class PointerGrabCapture : public test::WindowProcTest {
 protected:
  void TearDown() override {
    window_proc_state() = WindowProcState{};
    pointer_grab() = PointerGrab{};
    WindowProcTest::TearDown();
  }
};

TEST_F(PointerGrabCapture, TheUngrabLeavesTheShownPopupItsCapture) {
  init_api_table();
  const Handler ungrab = command_handler(57);
  ASSERT_NE(ungrab, nullptr);
  // The plain window is the popup that keeps the capture while it is shown.
  struct Case {
    const char* name;
    platform::WindowId holder;
    platform::WindowId after;
  } cases[] = {
      {"the popup holds it", plain_, plain_},
      {"another window holds it", form_, platform::kNoWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_proc_state().popup_capture = plain_;
    capture_pointer(c.holder);
    ASSERT_EQ(s.display->capture(), c.holder);
    note_pointer_grab(54, kTask);
    Call call;
    call.command = 57;
    call.task = kTask;
    note_pointer_grab(57, kTask);
    EXPECT_EQ(ungrab(call), 0);
    EXPECT_EQ(s.display->capture(), c.after);
    (void)s.display->release_capture();
  }
}

// The display holds the buttons of the whole screen exactly while a task's
// grab is recorded: another task's ungrab or end leaves it, the grabbing
// task's ungrab or end takes it away.
TEST_F(PointerGrabCapture, TheDisplayHoldsTheButtonsWhileTheGrabLasts) {
  struct Step {
    const char* name;
    int32_t command;  // 54, 57, or 0: the task's end
    int32_t task;
    bool grabbed;
  } steps[] = {
      {"grab", 54, kTask, true},          {"another task's ungrab", 57, kTask + 1, true},
      {"another task's end", 0, kTask + 1, true}, {"the ungrab", 57, kTask, false},
      {"grab again", 54, kTask, true},    {"the task's end", 0, kTask, false},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    if (st.command) {
      note_pointer_grab(st.command, st.task);
      if (st.command == 57) (void)ungrab_buttons(st.task);
    } else {
      end_pointer_grab_of(st.task);
    }
    EXPECT_EQ(s.display->buttons_grabbed(), st.grabbed);
    EXPECT_EQ(pointer_grab().active, st.grabbed);
  }
}

}  // namespace
}  // namespace qe
