// The grab of the pointer buttons as the request loop and command 57 keep it.
#include "server/core/pointer_grab.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qe
