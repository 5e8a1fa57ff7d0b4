// A held press on an object becomes one rest event for its task.
#include "server/core/pending_press.h"

#include <gtest/gtest.h>

#include <array>

#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/task_events.h"
// The event header after the server's: its macros would rename the object types.
#include "library/events/events.h"

namespace qe {
namespace {

class PendingPressTest : public test::ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    tree.fill(obj_rec{});
    tree[0].typ = QE_FIRSTOBJECT;
    tree[0].name = 3;  // the tree number
    tree[1].typ = QE_BTEXT;
    tree[1].name = 1;
    tree[2].typ = QE_BTEXT;
    tree[2].name = 2;
    tree[3].typ = QE_END_OF_TREE;
    window_rec w;
    w.tree = tree.data();
    w.window = 7001;
    w.task = 2;
    window_stack().push_back(w);
  }
  void TearDown() override {
    clear_pressed_obj();
    pointer_button_word() = 0;
    ObjectModel::TearDown();
  }
  // Makes the press older than the rest time.
  void age() { const_cast<PendingPress*>(pending_press())->tick -= kPressRestMs + 1; }
  std::vector<raw_event> queued(int32_t task) {
    return test::task_events(task);
  }
  std::array<obj_rec, 4> tree;
};

TEST_F(PendingPressTest, AHeldPressPostsExactlyOneRestEvent) {
  pointer_button_word() = 1;
  set_pending_press(&tree[1]);
  ASSERT_NE(pending_press(), nullptr);
  check_pending_press();  // too early: nothing
  EXPECT_TRUE(queued(2).empty());
  ASSERT_NE(pending_press(), nullptr);
  age();
  check_pending_press();
  EXPECT_EQ(pending_press(), nullptr);
  ASSERT_EQ(queued(2).size(), 1u);
  check_pending_press();
  EXPECT_EQ(queued(2).size(), 1u);
}

TEST_F(PendingPressTest, ReleasedButtonPostsNothingAndMenusAreIgnored) {
  set_pending_press(&tree[1]);
  age();
  check_pending_press();
  EXPECT_EQ(pending_press(), nullptr);
  EXPECT_TRUE(queued(2).empty());
  tree[2].typ = QE_MAIN_MENU;
  set_pending_press(&tree[2]);
  EXPECT_EQ(pending_press(), nullptr);
}

// A quick press on another object of the form takes only a pressed look:
// a switch or two-state button stays checked.
TEST_F(PendingPressTest, APressOnAnotherObjectLeavesCheckedStates) {
  struct Case {
    const char* name;
    int16_t typ;
    uint32_t handle;
    uint8_t after;
  } cases[] = {
      {"a plain button's look", QE_BTEXT, 0, 0x01},
      {"a switch", QE_SWITCH, 0, 0x03},
      {"a switch box", QE_SWITCH_BOX, 0, 0x03},
      {"a radio button", QE_BTEXT, 0x800, 0x03},
      {"a two-state button", QE_BTEXT, 0x1000, 0x03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree[1].typ = c.typ;
    tree[1].handle = c.handle;
    tree[1].stat = 0x03;
    set_pending_press(&tree[1]);
    set_pending_press(&tree[2]);
    EXPECT_EQ(tree[1].stat, c.after);
    clear_pressed_obj();
  }
}

TEST_F(PendingPressTest, APressOnAnotherObjectTakesTheOldPressedLook) {
  tree[1].stat = 0x03;
  set_pending_press(&tree[1]);
  set_pending_press(&tree[2]);
  EXPECT_EQ(tree[1].stat, 0x01);
  EXPECT_EQ(pending_press()->object, &tree[2]);
  clear_pressed_obj();
  EXPECT_EQ(pending_press(), nullptr);
}

}  // namespace
}  // namespace qe
