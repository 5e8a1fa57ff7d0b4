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

}  // namespace
}  // namespace qe
