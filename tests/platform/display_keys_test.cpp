// Keys and text: injected on the display in memory, and typed through XTEST
// (xdotool) on an Xvfb: virtual keys, scan codes, modifiers, the Alt
// context, repeats, characters and dead keys.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "platform/input.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>

namespace qe::platform {
namespace {

using test::RecordingSink;

// Key and Text events, in order, as short strings: "K<vk>/<scan><d|u>[r][A][mods]" and "T<text>[A]".
std::vector<std::string> keys_of(const RecordingSink& s) {
  std::vector<std::string> out;
  for (const Event& e : s.events) {
    if (e.type == EventType::Key) {
      std::string k = "K" + std::to_string(e.key) + "/" + std::to_string(e.scan) + (e.down ? "d" : "u");
      if (e.repeat) k += "r";
      if (e.alt_context) k += "A";
      if (e.modifiers & kModShift) k += "S";
      if (e.modifiers & kModControl) k += "C";
      out.push_back(k);
    } else if (e.type == EventType::Text) {
      std::string t = "T";
      for (char16_t c : e.text) t += c < 0x80 ? std::string(1, char(c)) : "U+" + std::to_string(unsigned(c));
      if (e.alt) t += "A";
      out.push_back(t);
    }
  }
  return out;
}

using Keys = std::vector<std::string>;

TEST(MemoryKeys, InjectedKeysGoToTheFocusWindow) {
  auto d = display_open_memory();
  const WindowId w = d->create_window(Rect::from_xywh(0, 0, 100, 100), WindowKind::Normal);
  d->show(w, ShowCommand::Show);
  RecordingSink drained(d.get());
  d->deliver_events(drained);
  Injector in(*d);
  in.key(vk::kShift, 42, true);
  in.key(vk::kHome, 71, true);
  in.key(vk::kHome, 71, false);
  in.key(vk::kShift, 42, false);
  in.key('A', 30, true);
  in.text(u"a");
  in.key('A', 30, true);  // held: a second press without a release
  in.text(u"a");
  in.key('A', 30, false);
  in.key(vk::kLMenu, 0x38, true);
  in.key('X', 45, true);
  in.text(u"x");
  in.key('X', 45, false);
  in.key(vk::kLMenu, 0x38, false);
  RecordingSink sink(d.get());
  d->deliver_events(sink);
  EXPECT_EQ(keys_of(sink), (Keys{"K16/42dS", "K36/71dS", "K36/71uS", "K16/42u", "K65/30d", "Ta", "K65/30dr",
                                 "Ta", "K65/30u", "K164/56dA", "K88/45dA", "TxA", "K88/45uA", "K164/56u"}));
  EXPECT_FALSE(d->key_down(vk::kShift));
  in.key(vk::kShift, 42, true);
  EXPECT_TRUE(d->key_down(vk::kShift));
  in.key(vk::kShift, 42, false);
  d->deliver_events(drained);
  EXPECT_EQ(d->keyboard_layout_language(), "en");

  // Nothing goes to a window without the focus, nor to a disabled one.
  d->set_enabled(w, false);
  in.key('B', 48, true);
  RecordingSink none(d.get());
  d->deliver_events(none);
  EXPECT_TRUE(keys_of(none).empty()) << ::testing::PrintToString(keys_of(none));
}

TEST(MemoryKeys, LayoutLanguageComesFromTheConfig) {
  MemoryConfig c;
  c.layout_language = "bn";
  EXPECT_EQ(display_open_memory(c)->keyboard_layout_language(), "bn");
}

class X11Keys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::setlocale(LC_CTYPE, "C.UTF-8");  // dead keys compose in a UTF-8 locale
    xvfb_ = new test::Xvfb();
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(port_open());
    ASSERT_TRUE(xvfb_->ok());
    display_ = display_open_x11(xvfb_->display().c_str());
    ASSERT_TRUE(display_);
    loop_ = std::make_unique<EventLoop>(*display_);
    const WindowId w = display_->create_window(Rect::from_xywh(0, 0, 200, 200), WindowKind::Normal);
    display_->show(w, ShowCommand::Show);
    RecordingSink sink(display_.get());
    while (loop_->wait(50, sink) > 0) {
    }
  }
  void TearDown() override {
    loop_.reset();
    display_.reset();
  }
  // Runs xdotool with `args` (none: nothing to run) and collects `want` entries.
  Keys type(const std::vector<std::string>& args, size_t want) {
    if (!args.empty()) {
      std::vector<std::string> argv{"xdotool"};
      argv.insert(argv.end(), args.begin(), args.end());
      setenv("DISPLAY", xvfb_->display().c_str(), 1);
      test::run_output(argv);
    }
    RecordingSink sink(display_.get());
    for (int waited = 0; keys_of(sink).size() < want && waited < 3000; waited += 20) loop_->wait(20, sink);
    loop_->wait(30, sink);
    return keys_of(sink);
  }
  // Gives `keysym` a spare keycode for good: xdotool's passing remapping
  // would be undone before the display reads the press. The keycode.
  int map_spare_keycode(const char* keysym) {
    ::Display* x = XOpenDisplay(xvfb_->display().c_str());
    if (!x) return 0;
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(x, &lo, &hi);
    KeySym* map = XGetKeyboardMapping(x, KeyCode(lo), hi - lo + 1, &per);
    int spare = 0;
    for (int k = hi; k >= lo && !spare; --k) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(k - lo) * per + i] == NoSymbol;
      if (empty) spare = k;
    }
    XFree(map);
    if (spare) {
      KeySym sym = XStringToKeysym(keysym);
      XChangeKeyboardMapping(x, spare, 1, &sym, 1);
    }
    XSync(x, False);
    XCloseDisplay(x);
    return spare;
  }
  static test::Xvfb* xvfb_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<EventLoop> loop_;
};
test::Xvfb* X11Keys::xvfb_ = nullptr;

TEST_F(X11Keys, TypedKeysGiveKeysScanCodesAndText) {
  struct Case {
    std::vector<std::string> xdotool;
    Keys want;
  };
  const Case cases[] = {
      // xdotool lets go of the modifiers first.
      {{"key", "shift+Home"}, {"K16/42dS", "K36/102dS", "K16/42u", "K36/102u"}},
      {{"key", "a"}, {"K65/30d", "Ta", "K65/30u"}},
      {{"key", "alt+x"}, {"K164/56dA", "K88/45dA", "TxA", "K164/56u", "K88/45u"}},
      {{"key", "F10"}, {"K121/68d", "K121/68u"}},
      {{"key", "shift+Tab"}, {"K16/42dS", "K9/15dS", "K16/42u", "K9/15u"}},
      {{"key", "Delete"}, {"K46/111d", "K46/111u"}},
  };
  for (const Case& c : cases) EXPECT_EQ(type(c.xdotool, c.want.size()), c.want) << c.xdotool.back();
}

TEST_F(X11Keys, DeadKeyThenLetterGivesOneComposedCharacter) {
  ASSERT_NE(map_spare_keycode("dead_diaeresis"), 0);
  const Keys got = type({"key", "dead_diaeresis", "a"}, 2);
  std::vector<std::string> texts;
  for (const std::string& k : got)
    if (k[0] == 'T') texts.push_back(k);
  EXPECT_EQ(texts, (std::vector<std::string>{"TU+228"})) << ::testing::PrintToString(got);

  // Dead keys belong to the keyboard: they compose with the method switched off too.
  ASSERT_TRUE(display_->ime_enable(display_->focus(), false));
  texts.clear();
  for (const std::string& k : type({"key", "dead_diaeresis", "a"}, 2))
    if (k[0] == 'T') texts.push_back(k);
  EXPECT_EQ(texts, (std::vector<std::string>{"TU+228"}));
}

// Held keys as X reports them with detectable autorepeat: presses without
// releases, sent here as events because XTEST's autorepeat is not dependable.
TEST_F(X11Keys, PressesWithoutReleaseAreRepeats) {
  ::Display* x = XOpenDisplay(xvfb_->display().c_str());
  ASSERT_TRUE(x);
  const WindowId w = display_->focus();
  ASSERT_NE(w, kNoWindow);
  const KeyCode a = XKeysymToKeycode(x, XStringToKeysym("a"));
  for (int type : {KeyPress, KeyPress, KeyPress, KeyRelease}) {
    XEvent ev{};
    ev.xkey.type = type;
    ev.xkey.display = x;
    ev.xkey.window = w;
    ev.xkey.root = DefaultRootWindow(x);
    ev.xkey.keycode = a;
    ev.xkey.same_screen = True;
    XSendEvent(x, w, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
  }
  XSync(x, False);
  XCloseDisplay(x);
  const std::string scan = std::to_string(a - 8);
  EXPECT_EQ(type({}, 7), (Keys{"K65/" + scan + "d", "Ta", "K65/" + scan + "dr", "Ta", "K65/" + scan + "dr", "Ta",
                              "K65/" + scan + "u"}));
}

TEST_F(X11Keys, KeyWithoutVirtualKeyGivesKeyZeroAndItsText) {
  const int keycode = map_spare_keycode("eacute");
  ASSERT_NE(keycode, 0);
  const std::string scan = std::to_string(keycode - 8);
  EXPECT_EQ(type({"key", "eacute"}, 3), (Keys{"K0/" + scan + "d", "TU+233", "K0/" + scan + "u"}));
}

}  // namespace
}  // namespace qe::platform
