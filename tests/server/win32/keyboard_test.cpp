// Keys on the display in memory: what the key ring holds after keys and
// text were typed, the poll that moves the ring into the input fifo, the
// input method's composition and the Bengali fall-back.
#include "server/win32/keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "library/core/fifo.h"
#include "platform/event_loop.h"
#include "platform/input.h"
#include "server/core/core_tables.h"
#include "server/core/event_queue.h"
#include "server/core/memory.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/forms/frame_events.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_poll.h"
#include "server/win32/window_proc.h"
#include "tests/server/task_events.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
namespace {

namespace vk = platform::vk;
using platform::Rect;

// Evdev-based scan codes of the keys used here.
constexpr uint32_t kScanAlt = 0x38, kScanShift = 42, kScanCtrl = 29, kScanTab = 15;

// One step of typing: a key down or up, or text.
struct Stroke {
  uint32_t vk = 0, scan = 0;
  bool down = true;
  std::u16string text;
};
Stroke down(uint32_t v, uint32_t scan = 0) { return {v, scan, true, {}}; }
Stroke up(uint32_t v, uint32_t scan = 0) { return {v, scan, false, {}}; }
Stroke text(std::u16string t) { return {0, 0, true, std::move(t)}; }

class Keyboard : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    run_task_as(kTask);
    open("en");
    init_core_tables();
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    keyboard_state() = KeyboardState{};
    window_stack().clear();
    window_stack().push_back(window_rec{});
    window_stack()[0].window = int32_t(s.server_window);
    focus_window();
  }
  void open(const char* language) {
    platform::MemoryConfig config;
    config.size = {640, 480};
    config.layout_language = language;
    const char* args[] = {"Sarvint9", "-ram"};
    ASSERT_EQ(open_windows_display(2, const_cast<char**>(args), platform::display_open_memory(config)), 0);
  }
  void focus_window() {
    window_ = s.display->create_window(Rect::from_xywh(20, 20, 200, 100), platform::WindowKind::Normal);
    s.display->show(window_, platform::ShowCommand::Show);
    ASSERT_TRUE(s.display->set_focus(window_));
    pump();
  }
  void TearDown() override {
    keyboard_state() = KeyboardState{};
    soft_keyboard_pid() = 0;
    new_window_rect = {-1, -1, -1, -1};
    pointer_button_word() = 0;
    event_sources().text_input_target = nullptr;
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    test::ObjectModel::TearDown();
  }
  void pump() { s.loop->pump(window_proc()); }
  void type(const std::vector<Stroke>& strokes) {
    platform::Injector in(*s.display);
    for (const Stroke& k : strokes) {
      if (!k.text.empty())
        ASSERT_TRUE(in.text(k.text));
      else
        ASSERT_TRUE(in.key(k.vk, k.scan, k.down));
      pump();
    }
  }
  static std::vector<int32_t> ring() {
    std::vector<int32_t> codes(kKeyRingEntries + 1);
    codes.resize(size_t(drain_key_ring(codes.data())));
    return codes;
  }
  // Task 2 named "QeKeyboard"; with `started` its process is the one the
  // server started as its soft keyboard.
  static void name_keyboard_task(bool started) {
    run_task_as(kKeyboardTask);
    task_entry* e = server_area().entry(kKeyboardTask);
    const std::u16string name = u"QeKeyboard";
    std::copy(name.begin(), name.end(), e->name);
    e->name[name.size()] = 0;
    soft_keyboard_pid() = started ? e->pid : 0;
  }
  // The codes and keys of the events the keyboard's task got since the last call.
  static std::vector<std::pair<int32_t, int32_t>> keyboard_events() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const raw_event& e : test::task_events(kKeyboardTask, test::Events::Take))
      out.emplace_back(int16_t(e.w[0] & 0xffff), e.w[6]);
    return out;
  }
  static std::vector<int32_t> input_codes() {
    std::vector<int32_t> codes;
    for (int32_t c; (c = read_input_record()) != -1;) codes.push_back(c);
    return codes;
  }

  static constexpr int32_t kTask = 1, kKeyboardTask = 2;
  ScreenState& s = screen_state();
  platform::WindowId window_ = 0;
};

TEST_F(Keyboard, TypedKeysBecomeTheirCodes) {
  struct Case {
    const char* name;
    std::vector<Stroke> strokes;
    std::vector<int32_t> codes;
  } cases[] = {
      {"Shift+Home, then Shift let go",
       {down(vk::kShift, kScanShift), down(vk::kHome), up(vk::kHome), up(vk::kShift, kScanShift)},
       {0x840001, 0x40000}},
      {"Shift alone", {down(vk::kShift, kScanShift), up(vk::kShift, kScanShift)}, {}},
      {"Alt alone", {down(vk::kLMenu, kScanAlt), up(vk::kLMenu, kScanAlt)}, {0x10000}},
      {"Alt+X", {down(vk::kLMenu, kScanAlt), down('X', 45), up('X', 45), up(vk::kLMenu, kScanAlt)}, {0x10078}},
      {"Ctrl+Tab",
       {down(vk::kControl, kScanCtrl), down(vk::kTab, kScanTab), up(vk::kTab, kScanTab), up(vk::kControl, kScanCtrl)},
       {0x20009, 0x20000}},
      {"Ctrl+Shift+Tab",
       {down(vk::kControl, kScanCtrl), down(vk::kShift, kScanShift), down(vk::kTab, kScanTab), up(vk::kTab, kScanTab),
        up(vk::kShift, kScanShift), up(vk::kControl, kScanCtrl)},
       {0x2001D, 0x20000}},
      {"Shift+Tab, its text dropped",
       {down(vk::kShift, kScanShift), down(vk::kTab, kScanTab), text(u"\t"), up(vk::kTab, kScanTab)},
       {29}},
      {"Delete alone", {down(vk::kDelete, 111), text(u"\x7f"), up(vk::kDelete, 111)}, {127}},
      {"Ctrl+Delete", {down(vk::kControl, kScanCtrl), down(vk::kDelete, 111), up(vk::kDelete, 111)}, {0x2007F}},
      {"Shift+Delete", {down(vk::kShift, kScanShift), down(vk::kDelete, 111), up(vk::kDelete, 111)}, {0x4007F}},
      {"F12 with Ctrl", {down(vk::kControl, kScanCtrl), down(vk::kF1 + 11, 88)}, {0x40000C}},
      {"F2 with Ctrl", {down(vk::kControl, kScanCtrl), down(vk::kF1 + 1, 60)}, {0x420002}},
      {"a character", {down('A', 30), text(u"a"), up('A', 30)}, {'a'}},
      {"Return", {down(vk::kReturn, 28), text(u"\r")}, {13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard_state() = KeyboardState{};
    type(c.strokes);
    EXPECT_EQ(ring(), c.codes);
    platform::Injector in(*s.display);
    for (uint32_t v : {vk::kShift, vk::kControl, vk::kLMenu}) in.key(v, 0, false);
    pump();
  }
}

TEST_F(Keyboard, AFullRingDropsCodes) {
  for (int32_t i = 0; i < kKeyRingEntries - 1; ++i) ASSERT_TRUE(key_ring_put(i + 1));
  EXPECT_FALSE(key_ring_put(5000));
  type({text(u"q")});
  const std::vector<int32_t> codes = ring();
  ASSERT_EQ(codes.size(), size_t(kKeyRingEntries - 1));
  EXPECT_EQ(codes.back(), kKeyRingEntries - 1);
  // Emptied, the ring takes codes again, across its end.
  EXPECT_TRUE(key_ring_put(7));
  EXPECT_EQ(ring(), std::vector<int32_t>{7});
}

TEST_F(Keyboard, ThePollMovesKeysIntoTheInputFifo) {
  pointer_position() = {33, 44};
  type({down(vk::kHome), text(u"z")});
  EXPECT_EQ(poll_pointer_state(), 2);
  EXPECT_FALSE(key_pending());
  const int32_t first = read_input_record();
  EXPECT_EQ(first, 0x800001);
  EXPECT_EQ(input_codes(), std::vector<int32_t>{'z'});
  // Nothing pending: no key input.
  EXPECT_EQ(poll_pointer_state(), 0);
}

TEST_F(Keyboard, TheSoftKeyboardOnTopGetsTheKeyAndEscapeIsRemoved) {
  name_keyboard_task(true);
  window_rec keyboard;
  keyboard.task = kKeyboardTask;
  keyboard.window = int32_t(window_);
  window_stack().push_back(keyboard);
  keyboard_events();
  type({text(u"\x1b")});
  EXPECT_EQ(poll_pointer_state(), 2);
  EXPECT_EQ(keyboard_events(), (std::vector<std::pair<int32_t, int32_t>>{{-26, 27}}));
  EXPECT_TRUE(input_codes().empty());
  // Another key stays for the window stack.
  type({text(u"k")});
  EXPECT_EQ(poll_pointer_state(), 2);
  EXPECT_EQ(keyboard_events(), (std::vector<std::pair<int32_t, int32_t>>{{-26, 'k'}}));
  EXPECT_EQ(input_codes(), std::vector<int32_t>{'k'});
  // A task that only calls itself "QeKeyboard" is no soft keyboard.
  name_keyboard_task(false);
  type({text(u"\x1b")});
  EXPECT_EQ(poll_pointer_state(), 2);
  EXPECT_TRUE(keyboard_events().empty());
  EXPECT_EQ(input_codes(), std::vector<int32_t>{27});
}

struct TextTaken {
  int calls = 0;
  std::u16string text;
};
TextTaken& taken() {
  static TextTaken t;
  return t;
}

TEST_F(Keyboard, AComposedTextReachesTheTaskOnceWithoutItsLeadingSpaces) {
  taken() = {};
  event_sources().text_input_target = [](int32_t, TextInputTarget* t) {
    ++taken().calls;
    t->task = kTask;
    t->tree = 1;
    t->window_takes_text = true;
    return true;
  };
  ASSERT_TRUE(s.display->ime_enable(window_, true));
  platform::Injector in(*s.display);
  ASSERT_TRUE(in.preedit(u"ni", 2));
  pump();
  EXPECT_TRUE(keyboard_state().composing);
  type({text(u"x")});  // typed while the composition is open: not queued
  EXPECT_TRUE(ring().empty());
  ASSERT_TRUE(in.commit(u" \u65e5\u672c"));
  pump();
  EXPECT_FALSE(keyboard_state().composing);
  EXPECT_EQ(taken().calls, 1);
  EXPECT_EQ(kept_input_text(), u"\u65e5\u672c");
  EXPECT_TRUE(ring().empty());
}

TEST_F(Keyboard, APressOrAMoveOfTheWindowCompletesAnOpenComposition) {
  static int32_t target = 0;
  event_sources().text_input_target = [](int32_t window, TextInputTarget* t) {
    ++taken().calls;
    target = window;
    t->task = kTask;
    t->tree = 1;
    t->window_takes_text = true;
    return true;
  };
  ASSERT_TRUE(s.display->ime_enable(window_, true));
  platform::Injector in(*s.display);
  platform::Event move;
  move.type = platform::EventType::Configure;
  move.window = window_;
  move.rect = Rect::from_xywh(30, 30, 200, 100);
  platform::Event wheel;
  wheel.type = platform::EventType::PointerWheel;
  wheel.window = window_;
  wheel.wheel = 120;
  platform::Event press;
  press.type = platform::EventType::PointerButton;
  press.window = window_;
  press.button = platform::MouseButton::Left;
  press.down = true;
  press.screen = {40, 40};
  struct Case {
    const char* name;
    platform::Event event;
    bool completes;
  } cases[] = {{"left press", press, true}, {"window moved", move, true}, {"wheel", wheel, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    taken() = {};
    (void)take_kept_input_text();
    ASSERT_TRUE(in.preedit(u"ni", 2));
    pump();
    window_proc().on_event(c.event);
    EXPECT_EQ(keyboard_state().composing, !c.completes);
    EXPECT_EQ(taken().calls, c.completes ? 1 : 0);
    EXPECT_EQ(kept_input_text(), c.completes ? u"ni" : u"");
    if (c.completes) {
      EXPECT_EQ(target, int32_t(window_)) << "the window it was composed for";
    }
    // The input method forgot it: nothing comes a second time.
    pump();
    EXPECT_EQ(taken().calls, c.completes ? 1 : 0);
    s.display->ime_cancel(window_);
    pump();
    EXPECT_FALSE(keyboard_state().composing);
  }
  pointer_button_word() = 0;
}

TEST_F(Keyboard, ACompositionStringWithoutMemoryStaysEmpty) {
  ASSERT_TRUE(s.display->ime_enable(window_, true));
  platform::Injector in(*s.display);
  ASSERT_TRUE(in.preedit(u"ni", 2));
  pump();
  ASSERT_NE(keyboard_state().composition, nullptr);
  EXPECT_EQ(std::u16string(keyboard_state().composition.get()), u"ni");
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(in.preedit(u"nih", 3));
  pump();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sarvint9: calloc(size=8) failed\n");
  mem_inject_failures(0);
  EXPECT_TRUE(keyboard_state().composing);
  EXPECT_EQ(keyboard_state().composition, nullptr);
  s.display->ime_cancel(window_);
  pump();
}

TEST_F(Keyboard, AComposedTextNobodyTakesGoesInAsKeys) {
  ASSERT_TRUE(s.display->ime_enable(window_, true));
  platform::Injector in(*s.display);
  ASSERT_TRUE(in.commit(u"\u3000ab"));
  pump();
  EXPECT_EQ(input_codes(), (std::vector<int32_t>{'a', 'b'}));
  // A composition given up delivers nothing.
  ASSERT_TRUE(in.preedit(u"zz", 1));
  pump();
  ASSERT_TRUE(s.display->ime_cancel(window_));
  pump();
  EXPECT_FALSE(keyboard_state().composing);
  EXPECT_TRUE(input_codes().empty());
}

TEST_F(Keyboard, TheInputMethodIsOnOnlyForAFieldThatWantsIt) {
  obj_rec tree[3]{};
  tree[0].typ = QE_FIRSTOBJECT;
  tree[1].typ = 2;  // a button
  tree[2].typ = QE_END_OF_TREE;
  window_rec w;
  w.window = int32_t(window_);
  w.task = kTask;
  w.tree = tree;
  w.active_input = &tree[1];
  window_stack().push_back(w);
  platform::Injector in(*s.display);
  struct Case {
    int16_t type;
    int32_t on;
    bool composes;
  } cases[] = {{2, 1, false}, {3, 1, true}, {3, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " on " << c.on);
    tree[1].typ = c.type;
    enable_window_ime(int32_t(window_), c.on);
    ASSERT_TRUE(in.preedit(u"a", 1));
    pump();
    EXPECT_EQ(keyboard_state().composing, c.composes);
    s.display->ime_cancel(window_);
    pump();
  }
  // A window the stack does not know: the input method stays off.
  enable_window_ime(12345, 1);
}

TEST_F(Keyboard, APressOutsideTheSoftKeyboardClosesIt) {
  name_keyboard_task(true);
  obj_rec tree[3]{};
  tree[0].typ = QE_FIRSTOBJECT;
  tree[0].attr = 0x100000;
  tree[1].typ = 2;
  tree[2].typ = QE_END_OF_TREE;
  window_rec keyboard;
  keyboard.task = kKeyboardTask;
  keyboard.window = int32_t(window_);
  keyboard.tree = tree;
  keyboard.x = 0, keyboard.y = 0, keyboard.w = 300, keyboard.h = 100;  // the bottom of the screen
  window_stack().push_back(keyboard);
  keyboard_events();
  using Events = std::vector<std::pair<int32_t, int32_t>>;
  const Events closed{{-8, 0}};
  platform::Injector in(*s.display);
  const int32_t kButtonDown = 0x201;
  auto press_at = [&](int32_t x, int32_t y) {
    ASSERT_TRUE(in.move({x, y}));
    ASSERT_TRUE(in.button(platform::MouseButton::Left, true));
    check_soft_keyboard(kButtonDown);
    ASSERT_TRUE(in.button(platform::MouseButton::Left, false));
  };
  // Inside its box (screen y 450 is 29 up from the bottom): nothing.
  press_at(50, 450);
  EXPECT_TRUE(keyboard_events().empty());
  // Outside without a button: nothing; with one: closed.
  ASSERT_TRUE(in.move({500, 50}));
  check_soft_keyboard(kButtonDown);
  EXPECT_TRUE(keyboard_events().empty());
  press_at(500, 50);
  EXPECT_EQ(keyboard_events(), closed);
  // Inside the rectangle a move or resize works in (server y 429): nothing.
  new_window_rect = {450, 400, 100, 60};
  press_at(500, 50);
  EXPECT_TRUE(keyboard_events().empty());
  new_window_rect = {-1, -1, -1, -1};
  // The focus going to a window of someone else closes it too; to one of
  // the server's own windows it does not.
  check_soft_keyboard(8, int32_t(window_));
  EXPECT_TRUE(keyboard_events().empty());
  check_soft_keyboard(8, 0);
  EXPECT_EQ(keyboard_events(), closed);
  // Without attr 0x100000 the window is no soft keyboard, nor is a task
  // that names itself so without being the keyboard the server started.
  tree[0].attr = 0;
  check_soft_keyboard(8, 0);
  EXPECT_TRUE(keyboard_events().empty());
  tree[0].attr = 0x100000;
  name_keyboard_task(false);
  press_at(500, 50);
  EXPECT_TRUE(keyboard_events().empty());
  // The window procedure checks at every press.
  name_keyboard_task(true);
  ASSERT_TRUE(in.move({50, 50}));
  ASSERT_TRUE(in.button(platform::MouseButton::Left, true));
  pump();
  ASSERT_TRUE(in.button(platform::MouseButton::Left, false));
  pump();
  EXPECT_EQ(keyboard_events(), closed);
}

TEST_F(Keyboard, BengaliFallsBackForQuestionMarks) {
  ASSERT_EQ(close_display(), 1);
  open("bn");
  focus_window();
  type({down('O', 30), text(u"?"), up('O', 30)});
  EXPECT_EQ(ring(), std::vector<int32_t>{0x9CB});
  type({down(vk::kShift, kScanShift), down('3', 4), text(u"??"), up('3', 4), up(vk::kShift, kScanShift)});
  EXPECT_EQ(ring(), (std::vector<int32_t>{0x9CD, 0x9B0}));  // Shift joined no key: no 0x40000
}

TEST_F(Keyboard, TheLeftAltLetGoOverAWindowWithoutTaskWindowsRaisesIt) {
  static std::vector<std::pair<int32_t, intptr_t>> calls;
  calls.clear();
  window_stack_op_observer() = [](int32_t mode, intptr_t argument) { calls.emplace_back(mode, argument); };
  window_rec icon;  // a desktop icon's record: no tree, no task
  icon.window = int32_t(window_);
  icon.x = 20, icon.y = 360;
  window_stack().push_back(icon);
  type({down(vk::kLMenu, kScanAlt), up(vk::kLMenu, kScanAlt)});
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, intptr_t>>{{5, 1}}));
  EXPECT_EQ(pointer_position().x, 30);
  EXPECT_EQ(pointer_position().y, 370);
  EXPECT_EQ(ring(), (std::vector<int32_t>{0x10000}));  // Alt alone is queued all the same

  // A window of a task groups its task's windows: nothing is raised.
  calls.clear();
  obj_rec tree[2]{};
  tree[0].typ = QE_FIRSTOBJECT;
  tree[1].typ = QE_END_OF_TREE;
  window_stack()[1].tree = tree;
  window_stack()[1].task = kTask;
  type({down(vk::kLMenu, kScanAlt), up(vk::kLMenu, kScanAlt)});
  EXPECT_TRUE(calls.empty());
  window_stack_op_observer() = nullptr;
}

}  // namespace
}  // namespace qe
