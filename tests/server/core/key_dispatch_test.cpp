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
#include "tests/server/objects/object_fixture.h"
#include "library/events/events.h"

namespace qe {
namespace {

constexpr int16_t kButton = 2, kEditText = 3;
constexpr int32_t kKey = -26;

// The fields of a posted event the tests read (short form of the record).
struct Posted {
  int32_t object, button, dest_name, dest_pos, source_pos;
};
Posted posted(const raw_event& r) {
  return {int16_t(r.w[0] & 0xffff), r.w[6], r.w[2], int16_t(uint32_t(r.w[8]) >> 16), int16_t(r.w[8] & 0xffff)};
}

struct Place {
  int16_t type;
  int32_t x, y;
  const char16_t* text = nullptr;
};

class KeyDispatch : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    server_area().entry(kTask)->pid = getpid();
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    init_core_tables();
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    ASSERT_GE(make_rsc("keys", kTask), 0);
    window_stack().clear();
    window_stack().push_back(window_rec{});
  }
  void TearDown() override {
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    test::ObjectModel::TearDown();
  }
  // A focused window with objects at the places given, enabled and shown;
  // obj(k) is the k-th.
  void open(std::initializer_list<Place> places) {
    const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    int32_t n = 0;
    for (const Place& p : places) {
      ASSERT_EQ(obj_insert(t, p.type, 0, n, nullptr, -1, -1), n);
      obj_rec* o = find_obj(t, n++);
      o->x = p.x, o->y = p.y, o->width = 80, o->height = 20;
      o->handle |= 0x1;
      o->attr &= ~0x100u;
      o->refer_to_obj = o->refer_to_nr = -1;
      if (p.text) set_obj_text(o, p.text);
    }
    tree_ = tree_head(find_obj(t, -1));
    tree_->width = 400, tree_->height = 300;
    ScreenState& s = screen_state();
    const platform::WindowId id =
        s.display->create_window(platform::Rect::from_xywh(10, 10, 400, 300), platform::WindowKind::Normal);
    s.display->show(id, platform::ShowCommand::Show);
    ASSERT_TRUE(s.display->set_focus(id));
    window_rec w;
    w.window = int32_t(id);
    w.task = kTask;
    w.tree = tree_;
    w.resource = current_rsc();
    window_stack().push_back(w);
    record()->active_input = prepare_tree_focus(tree_);
  }
  window_rec* record() { return &window_stack().back(); }
  obj_rec* obj(int32_t k) { return tree_ + 1 + k; }
  // Queues the keys and dispatches each; the events the task got.
  std::vector<Posted> press(std::initializer_list<int32_t> keys) {
    for (int32_t k : keys) write_input_record(k, 5, 5);
    for (size_t i = 0; i < keys.size() && peek_input_code() != -1; ++i) window_stack_keys(0, 0);
    std::vector<Posted> out;
    task_module* m = server_area().module(kTask);
    auto* data = reinterpret_cast<const unsigned char*>(&m->events.fifo) + QE_FIFO_HEADER_SIZE;
    for (int32_t at = 0; at + 48 <= m->events.fifo.used; at += 48) {
      out.push_back(posted(raw_event_load(data + at)));
    }
    m->events.fifo.used = 0;
    return out;
  }

  static constexpr int32_t kTask = 1;
  obj_rec* tree_ = nullptr;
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
  EXPECT_EQ(events[0].button, 13);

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
    EXPECT_EQ(events[0].button, c.key);
  }
}

TEST_F(KeyDispatch, ATreeThatTakesAllKeysGetsThemAsKeyEvents) {
  open({{kButton, 10, 200}, {kButton, 100, 200}});
  tree_->handle |= 0x4000000;
  const auto events = press({9, 'x'});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].object, kKey);
  EXPECT_EQ(events[0].button, 9);
  EXPECT_EQ(events[0].dest_name, obj(0)->name);
  EXPECT_EQ(record()->active_input, obj(0));
}

TEST_F(KeyDispatch, AFunctionKeyVariableThatIsEmptyStartsNothing) {
  open({{kButton, 10, 200}});
  ::setenv("QE_F3", "", 1);
  const auto events = press({0x400003, 'a'});
  ::unsetenv("QE_F3");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].button, 0x400003);
  EXPECT_EQ(events[1].button, 'a');  // the next key arrives intact
}

TEST_F(KeyDispatch, AKeyWithoutAWindowIsOnlyOfferedToFunctionKeys) {
  window_stack().push_back(window_rec{});  // no tree
  EXPECT_EQ(press({'q'}).size(), 0u);
  EXPECT_EQ(peek_input_code(), -1);
}

}  // namespace
}  // namespace qe
