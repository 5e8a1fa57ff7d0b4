// Pointer commands on the display in memory.
#include "server/core/pointer_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/win32/display_open.h"

namespace qe {
namespace {

class PointerCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<const char*> args = {"Sarvint9", "-ram", "-vga=800x600"};
    ASSERT_EQ(open_windows_display(int(args.size()), const_cast<char**>(args.data())), 0);
  }
  void TearDown() override { EXPECT_EQ(close_display(), 1); }
};

TEST_F(PointerCommands, MoveCursorFlipsYAndFreesTheConfinement) {
  platform::Display& d = *screen_state().display;
  const platform::Rect corner{0, 0, 10, 10};
  ASSERT_TRUE(d.confine_pointer(&corner));
  EXPECT_EQ(move_cursor(300, 100), 0);
  EXPECT_EQ(d.pointer_position(), (platform::Point{300, 599 - 100}));
  EXPECT_EQ(move_cursor(0, 599), 0);
  EXPECT_EQ(d.pointer_position(), (platform::Point{0, 0}));
}

}  // namespace
}  // namespace qe
