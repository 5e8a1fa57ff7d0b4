// Menus on a private Xvfb, driven by xdotool as a user would: clicks open a
// title and choose an item, the popup is an override-redirect window, and
// while it is open the pointer and the keyboard are the menu's even when
// another client has the focus.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "platform/menu.h"
#include "tests/platform/display_util.h"
#include "tests/platform/menu_util.h"
#include "tests/support/xvfb.h"

// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qe::platform {
namespace {

using test::RecordingSink;

// Titles 101 (40 x 20) and 102 (60 x 20) over popups of items 1..3 (80 x 18),
// on a window whose client area is at (100, 100); another client's window
// at (600, 400).
class X11Menus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new test::Xvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    display_ = display_open_x11(xvfb_->display().c_str());
    ASSERT_TRUE(display_);
    loop_ = std::make_unique<EventLoop>(*display_);
    menus().set_client(&client_);
    client_.sizes = {{101, {40, 20}}, {102, {60, 20}}};
    w_ = display_->create_window(Rect::from_xywh(100, 100, 300, 200), WindowKind::Normal);
    display_->show(w_, ShowCommand::Show);
    bar_ = menus().create_bar();
    for (uint32_t t : {101u, 102u}) {
      const MenuId p = menus().create_popup();
      for (uint32_t id : {1u, 2u, 3u}) menus().append(p, {0, id, kNoMenu});
      menus().append(bar_, {menu_flag::kPopup, t, p});
    }
    other_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(other_, nullptr);
    other_window_ = XCreateSimpleWindow(other_, DefaultRootWindow(other_), 600, 400, 100, 100, 0, 0, 0);
    XSelectInput(other_, other_window_, KeyPressMask | ButtonPressMask);
    XMapWindow(other_, other_window_);
    XSync(other_, False);
    pump([] { return false; }, 100);
  }
  void TearDown() override {
    if (display_) menus().set_client(nullptr);
    if (other_) XCloseDisplay(other_);
    loop_.reset();
    display_.reset();
  }
  MenuHost& menus() { return display_->menus(); }
  // Runs the loop until `done` (a few seconds at most, as a safety net).
  bool pump(const std::function<bool()>& done, int ms = 5000) {
    for (int waited = 0; !done() && waited < ms; waited += 20) loop_->wait(20, sink_);
    return done();
  }
  void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "DISPLAY=" + xvfb_->display(), "xdotool"});
    test::run_output(args);
  }
  void click(Point p) { xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"}); }
  int commands(uint32_t id) const {
    int n = 0;
    for (const Event& e : sink_.events) n += e.type == EventType::MenuCommand && e.window == w_ && e.command == id;
    return n;
  }
  // Whether the other client got an event of `mask` on its window.
  bool other_got(long mask) {
    XSync(other_, False);
    XEvent ev;
    return XCheckWindowEvent(other_, other_window_, mask, &ev);
  }
  bool other_can_grab(bool keyboard_too = true) {
    display_->screen();  // a round trip: our grabs and ungrabs are done
    const bool pointer = XGrabPointer(other_, other_window_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                      None, None, CurrentTime) == GrabSuccess;
    const bool keyboard = !keyboard_too ||
        XGrabKeyboard(other_, other_window_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XUngrabPointer(other_, CurrentTime);
    XUngrabKeyboard(other_, CurrentTime);
    XSync(other_, False);
    return pointer && keyboard;
  }
  // A click on title 102 opens its popup; the popup's window is the newest.
  WindowId open_title_2() {
    click({170, 90});
    if (!pump([&] { return menus().tracking() && display_->windows().size() > windows_before_; })) return kNoWindow;
    return display_->windows().back();
  }

  static test::Xvfb* xvfb_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<EventLoop> loop_;
  RecordingSink sink_;
  test::RecordingMenuClient client_;
  WindowId w_ = kNoWindow;
  MenuId bar_ = kNoMenu;
  size_t windows_before_ = 0;
  ::Display* other_ = nullptr;
  ::Window other_window_ = 0;
};
test::Xvfb* X11Menus::xvfb_ = nullptr;

TEST_F(X11Menus, ClicksOnATitleAndAnItemChooseIt) {
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  windows_before_ = display_->windows().size();
  const WindowId popup = open_title_2();
  ASSERT_NE(popup, kNoWindow);
  EXPECT_EQ(display_->state(popup)->client, Rect::from_xywh(140, 100, 82, 56));
  const std::string info = test::run_output(
      {"xwininfo", "-display", xvfb_->display(), "-id", std::to_string(popup)});
  EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
  EXPECT_FALSE(other_can_grab());  // the menu holds the pointer and the keyboard

  click({150, 101 + 2 * 18 + 9});  // item 3
  ASSERT_TRUE(pump([&] { return commands(3) > 0; }));
  EXPECT_FALSE(menus().tracking());
  EXPECT_EQ(commands(3), 1);
  EXPECT_EQ(client_.count("enter"), 1);
  EXPECT_EQ(client_.count("leave"), 1);
  EXPECT_TRUE(other_can_grab());  // both given back
}

TEST_F(X11Menus, TheMenuTakesKeysAndPressesFromAnotherClientsWindow) {
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  windows_before_ = display_->windows().size();
  client_.chars = {{u'x', {MenuCharAction::Execute, 2}}};
  XSetInputFocus(other_, other_window_, RevertToParent, CurrentTime);
  XSync(other_, False);

  ASSERT_NE(open_title_2(), kNoWindow);
  xdotool({"key", "x"});
  ASSERT_TRUE(pump([&] { return commands(3) > 0; }));
  EXPECT_EQ(client_.count("char x"), 1);
  EXPECT_EQ(sink_.count(EventType::Key), 0);
  EXPECT_FALSE(other_got(KeyPressMask));

  // A press on the other client's window only closes the menu.
  ASSERT_NE(open_title_2(), kNoWindow);
  click({650, 450});
  ASSERT_TRUE(pump([&] { return !menus().tracking(); }));
  EXPECT_FALSE(other_got(ButtonPressMask));
  EXPECT_EQ(commands(3), 1);
  EXPECT_TRUE(other_can_grab());
}

// A capture asked for while a menu is open holds the pointer once it closes.
TEST_F(X11Menus, CaptureTakenDuringTheMenuGrabsAfterIt) {
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  windows_before_ = display_->windows().size();
  ASSERT_NE(open_title_2(), kNoWindow);
  ASSERT_TRUE(display_->capture_pointer(w_));
  xdotool({"key", "Escape", "Escape"});
  ASSERT_TRUE(pump([&] { return !menus().tracking(); }));
  EXPECT_EQ(display_->capture(), w_);
  EXPECT_FALSE(other_can_grab(false));
  ASSERT_TRUE(display_->release_capture());
  EXPECT_TRUE(other_can_grab());
}

// The manager is told where our X window is and how large it may be: the
// client area's values with the strip added.
TEST_F(X11Menus, SizeHintsCountTheStrip) {
  ASSERT_TRUE(display_->set_size_limits(w_, {100, 100}, {500, 400}));
  auto hints = [&] {
    XSizeHints h{};
    long supplied = 0;
    display_->screen();  // a round trip: our connection's requests are done
    XSync(other_, False);
    EXPECT_TRUE(XGetWMNormalHints(other_, ::Window(w_), &h, &supplied));
    return h;
  };
  XSizeHints h = hints();
  EXPECT_EQ(h.y, 100);
  EXPECT_EQ(h.min_height, 100);
  ASSERT_TRUE(menus().attach_bar(w_, bar_));
  h = hints();
  EXPECT_EQ(h.y, 80);
  EXPECT_EQ(h.min_height, 120);
  EXPECT_EQ(h.max_height, 420);
  EXPECT_EQ(h.max_width, 500);
  ASSERT_TRUE(menus().attach_bar(w_, kNoMenu));
  h = hints();
  EXPECT_EQ(h.y, 100);
  EXPECT_EQ(h.max_height, 400);
}

}  // namespace
}  // namespace qe::platform
