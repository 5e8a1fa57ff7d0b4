// Keys from the input fifo reaching the focused window of the display in
// memory: focus movement, hotkeys, the default button, keys taken by handle
// bits, window keys and function keys, read through the task's events.
#include "server/core/key_dispatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "library/core/fifo.h"
#include "server/core/core_tables.h"
#include "server/core/focus_rules.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/win32/display_open.h"
#include "tests/server/core/key_form_fixture.h"
#include "library/events/events.h"

namespace qe {
namespace {

constexpr int16_t kButton = 2, kEditText = 3;
constexpr int32_t kKey = -26;

class KeyDispatch : public test::KeyForm {
 protected:
  void SetUp() override {
    test::KeyForm::SetUp();
    open_display("keys");
  }
};

TEST_F(KeyDispatch, TabAndArrowsMoveTheFocusWithoutEvents) {
  open({{kButton, 10, 200}, {kButton, 100, 200}, {kButton, 10, 100}});
  ASSERT_EQ(record()->active_input, obj(0));
  EXPECT_TRUE(press({9}).empty());
  EXPECT_EQ(record()->active_input, obj(1));
  press({9, 9});  // past the last: back to the first
  EXPECT_EQ(record()->active_input, obj(0));
  press({29});
  EXPECT_EQ(record()->active_input, obj(2));
  press({0x80000B});  // UP from the lower one
  EXPECT_EQ(record()->active_input, obj(0));
  press({0x80000C});
  EXPECT_EQ(record()->active_input, obj(1));
}

TEST_F(KeyDispatch, AFocusChangeThatNeedsConsentIsOnlyAskedFor) {
  open({{kButton, 10, 200}, {kButton, 100, 200}});
  obj(0)->handle |= 0x8000000;
  const auto events = press({9});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].object, -53);
  EXPECT_EQ(events[0].dest_pos, obj(1)->name);
  EXPECT_EQ(events[0].source_pos, obj(0)->name);
  EXPECT_EQ(record()->active_input, obj(0));
}

TEST_F(KeyDispatch, HotkeysActivateAndPressButtons) {
  open({{kButton, 10, 200, u"Open"}, {kButton, 100, 200, u"Options"}, {kEditText, 10, 100}});
  ASSERT_EQ(obj(1)->hotkey, 'p');
  EXPECT_TRUE(press({0x10000 + 'p'}).empty());
  EXPECT_EQ(record()->active_input, obj(1));
  EXPECT_EQ(peek_input_code(), 0x20);  // the button gets a Space next
  read_input_record();
  // A letter no object uses is consumed without an event.
  EXPECT_TRUE(press({0x10000 + 'z'}).empty());
  EXPECT_EQ(peek_input_code(), -1);
}

TEST_F(KeyDispatch, ReturnGoesToTheDefaultButtonAndKeysToTheTask) {
  open({{kEditText, 10, 200}, {kButton, 100, 200}});
  obj(1)->handle |= 0x4;  // the default button
  auto events = press({13});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].object, obj(1)->name);
  EXPECT_EQ(events[0].key, 13);

  struct Case {
    int32_t key, code;
  } cases[] = {{0x400002, kKey}, {0x410004, -8}, {0x20009, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    events = press({c.key});
    if (!c.code) {
      EXPECT_TRUE(events.empty());  // Ctrl+Tab with one window of the task
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].object, c.code);
    EXPECT_EQ(events[0].key, c.key);
  }
}

TEST_F(KeyDispatch, ATreeThatTakesAllKeysGetsThemAsKeyEvents) {
  open({{kButton, 10, 200}, {kButton, 100, 200}});
  tree_->handle |= 0x4000000;
  const auto events = press({9, 'x'});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].object, kKey);
  EXPECT_EQ(events[0].key, 9);
  EXPECT_EQ(events[0].dest_name, obj(0)->name);
  EXPECT_EQ(record()->active_input, obj(0));
}

TEST_F(KeyDispatch, AFunctionKeyVariableThatIsEmptyStartsNothing) {
  open({{kButton, 10, 200}});
  ::setenv("QE_F3", "", 1);
  const auto events = press({0x400003, 'a'});
  ::unsetenv("QE_F3");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].key, 0x400003);
  EXPECT_EQ(events[1].key, 'a');  // the next key arrives intact
}

TEST_F(KeyDispatch, AKeyWithoutAWindowIsOnlyOfferedToFunctionKeys) {
  window_stack().push_back(window_rec{});  // no tree
  EXPECT_EQ(press({'q'}).size(), 0u);
  EXPECT_EQ(peek_input_code(), -1);
}

}  // namespace
}  // namespace qe
