// A capture's pointer grab that ends without our asking, under Xvfb: another
// client grabs the keyboard, takes the focus, or unmaps the captured
// window. Each gives CaptureLost, and the pointer is free for others after.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>

namespace qe::platform {
namespace {

using test::RecordingSink;

class X11BrokenGrab : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new test::Xvfb(); }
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
    w_ = display_->create_window(Rect::from_xywh(0, 0, 300, 300), WindowKind::Normal);
    display_->show(w_, ShowCommand::Show);
    settle();
    other_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(other_, nullptr);
    other_window_ = XCreateSimpleWindow(other_, DefaultRootWindow(other_), 500, 0, 100, 100, 0, 0, 0);
    XMapWindow(other_, other_window_);
    XSync(other_, False);
    ASSERT_EQ(display_->focus(), w_);
    ASSERT_TRUE(display_->capture_pointer(w_));
    settle();
    // While we hold the pointer nobody else can grab it.
    ASSERT_EQ(other_grab_pointer(), AlreadyGrabbed);
  }
  void TearDown() override {
    if (other_) XCloseDisplay(other_);
    loop_.reset();
    display_.reset();
  }
  RecordingSink settle(int ms = 100) {
    RecordingSink sink(display_.get());
    for (int waited = 0; waited < ms; waited += 20) loop_->wait(20, sink);
    return sink;
  }
  int other_grab_pointer() {
    const int r = XGrabPointer(other_, other_window_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                               None, CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(other_, CurrentTime);
    XSync(other_, False);
    return r;
  }
  // Runs what the other client does; the capture must end with one CaptureLost.
  void expect_capture_lost(const std::function<void()>& act) {
    act();
    XSync(other_, False);
    RecordingSink sink(display_.get());
    for (int waited = 0; sink.count(EventType::CaptureLost) == 0 && waited < 3000; waited += 20)
      loop_->wait(20, sink);
    loop_->wait(50, sink);
    EXPECT_EQ(sink.count(EventType::CaptureLost, w_), 1);
    EXPECT_EQ(display_->capture(), kNoWindow);
    EXPECT_EQ(other_grab_pointer(), GrabSuccess);
    EXPECT_FALSE(display_->release_capture());
  }
  static test::Xvfb* xvfb_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<EventLoop> loop_;
  WindowId w_ = kNoWindow;
  ::Display* other_ = nullptr;
  ::Window other_window_ = 0;
};
test::Xvfb* X11BrokenGrab::xvfb_ = nullptr;

TEST_F(X11BrokenGrab, AnotherClientGrabsTheKeyboard) {
  expect_capture_lost([&] {
    EXPECT_EQ(XGrabKeyboard(other_, other_window_, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  });
  XUngrabKeyboard(other_, CurrentTime);
}

TEST_F(X11BrokenGrab, AnotherClientTakesTheFocus) {
  expect_capture_lost([&] { XSetInputFocus(other_, other_window_, RevertToParent, CurrentTime); });
  EXPECT_EQ(display_->focus(), kNoWindow);
}

TEST_F(X11BrokenGrab, AnotherClientUnmapsTheCapturedWindow) {
  expect_capture_lost([&] { XUnmapWindow(other_, w_); });
  // A new capture of a window that shows takes the pointer again.
  XMapWindow(other_, w_);
  XSync(other_, False);
  settle();
  const WindowId second = display_->create_window(Rect::from_xywh(0, 400, 50, 50), WindowKind::Normal);
  display_->show(second, ShowCommand::ShowNoActivate);
  settle();
  EXPECT_TRUE(display_->capture_pointer(second));
  EXPECT_EQ(other_grab_pointer(), AlreadyGrabbed);
}


// A confinement set while the pointer is captured holds at once and leaves
// the capture ours.
TEST_F(X11BrokenGrab, AConfinementDuringACaptureHoldsThePointer) {
  const Rect box = Rect::from_xywh(50, 60, 100, 80);
  ASSERT_TRUE(display_->confine_pointer(&box));
  XWarpPointer(other_, None, DefaultRootWindow(other_), 0, 0, 0, 0, 400, 400);
  XSync(other_, False);
  const Point p = display_->pointer_position();
  EXPECT_TRUE(p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom) << p.x << "," << p.y;
  const RecordingSink sink = settle();
  EXPECT_EQ(sink.count(EventType::CaptureLost), 0);
  EXPECT_EQ(display_->capture(), w_);
  ASSERT_TRUE(display_->confine_pointer(nullptr));
  XWarpPointer(other_, None, DefaultRootWindow(other_), 0, 0, 0, 0, 400, 400);
  XSync(other_, False);
  EXPECT_EQ(display_->pointer_position(), (Point{400, 400}));
  EXPECT_EQ(display_->capture(), w_);
}

}  // namespace
}  // namespace qe::platform
