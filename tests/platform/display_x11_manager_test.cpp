// The X11 backend playing the window manager's part on an Xvfb without one:
// what the window's properties tell a manager (read with xprop and
// xwininfo), window_at among other clients' windows, and interactive moves
// and resizes driven through XTEST with xdotool.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

namespace qe::platform {
// Named before X's headers, whose None macro hides the frame kind's name.
constexpr Decoration kNoFrame{FrameKind::None, false, false, false, false};
}  // namespace qe::platform

// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>

namespace qe::platform {
namespace {

using test::RecordingSink;
using test::run_output;
using test::Xvfb;

std::string hex_id(uint32_t w) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", w);
  return buf;
}

class DisplayX11Manager : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new Xvfb(); }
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
  }
  void TearDown() override {
    loop_.reset();
    display_.reset();
  }
  WindowId shown(const Rect& r, WindowKind kind = WindowKind::Normal, const WindowStyle& style = {}) {
    const WindowId w = display_->create_window(r, kind, {}, style);
    display_->show(w, ShowCommand::Show);
    return w;
  }
  std::string xprop(WindowId w, const char* property) {
    return run_output({"xprop", "-display", xvfb_->display(), "-id", hex_id(w), property});
  }
  std::string xwininfo(WindowId w) {
    return run_output({"xwininfo", "-display", xvfb_->display(), "-id", hex_id(w)});
  }
  void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    run_output(argv);
  }
  void settle(RecordingSink& sink) {
    while (loop_->wait(50, sink) > 0) {
    }
  }
  bool wait_for_count(RecordingSink& sink, EventType t, int n) {
    for (int waited = 0; sink.count(t) < n && waited < 3000; waited += 20) loop_->wait(20, sink);
    return sink.count(t) >= n;
  }

  static Xvfb* xvfb_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<EventLoop> loop_;
};
Xvfb* DisplayX11Manager::xvfb_ = nullptr;

TEST_F(DisplayX11Manager, MinimizeUnmapsAndRestoreMapsAgain) {
  const WindowId w = shown(Rect::from_xywh(50, 50, 200, 100));
  RecordingSink sink(display_.get());
  settle(sink);
  ASSERT_TRUE(display_->show(w, ShowCommand::Minimize));
  settle(sink);
  EXPECT_NE(xwininfo(w).find("IsUnMapped"), std::string::npos);
  EXPECT_NE(xprop(w, "WM_STATE").find("Iconic"), std::string::npos);
  ASSERT_EQ(sink.count(EventType::StateChanged, w), 1);
  for (const Event& e : sink.events) {
    if (e.type == EventType::StateChanged) {
      EXPECT_TRUE(e.minimized);
    }
  }
  EXPECT_TRUE(display_->state(w)->minimized);
  ASSERT_TRUE(display_->show(w, ShowCommand::Restore));
  EXPECT_NE(xwininfo(w).find("IsViewable"), std::string::npos);
  EXPECT_NE(xprop(w, "WM_STATE").find("Normal"), std::string::npos);
  EXPECT_FALSE(display_->state(w)->minimized);
  EXPECT_EQ(display_->frame_extents(w), FrameExtents{});  // no window manager
}

TEST_F(DisplayX11Manager, DecorationsAsMotifHints) {
  struct Case {
    Decoration d;
    const char* fields;  // flags, functions, decorations
  };
  const Case cases[] = {
      {kNoFrame, "0x3, 0x4, 0x0"},
      {{FrameKind::Caption, true, false, false, true}, "0x3, 0x26, 0x1e"},  // move+resize+close; border, resize, title, menu
      {{FrameKind::Caption, true, true, true, true}, "0x3, 0x3e, 0x7e"},
      {{FrameKind::Border, false, false, false, false}, "0x3, 0x4, 0x2"},
  };
  const WindowId w = display_->create_window(Rect::from_xywh(0, 0, 50, 50), WindowKind::Normal);
  for (const Case& c : cases) {
    ASSERT_TRUE(display_->set_decoration(w, c.d));
    const std::string out = xprop(w, "_MOTIF_WM_HINTS");
    EXPECT_NE(out.find(c.fields), std::string::npos) << out;
  }
}

TEST_F(DisplayX11Manager, PropertiesAManagerReads) {
  const WindowId owner = shown(Rect::from_xywh(0, 0, 100, 100));
  WindowStyle owned_style;
  owned_style.owner = owner;
  const WindowId owned = shown(Rect::from_xywh(10, 10, 50, 50), WindowKind::Owned, owned_style);
  EXPECT_NE(xprop(owned, "WM_TRANSIENT_FOR").find(hex_id(owner)), std::string::npos);

  const WindowId popup = shown(Rect::from_xywh(10, 10, 50, 50), WindowKind::Popup);
  EXPECT_NE(xwininfo(popup).find("Override Redirect State: yes"), std::string::npos);
  EXPECT_NE(xwininfo(owner).find("Override Redirect State: no"), std::string::npos);

  WindowStyle top;
  top.topmost = top.modal = true;
  const WindowId topmost = display_->create_window(Rect::from_xywh(0, 0, 50, 50), WindowKind::Normal, {}, top);
  const std::string state = xprop(topmost, "_NET_WM_STATE");
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_MODAL"), std::string::npos) << state;

  ASSERT_TRUE(display_->set_size_limits(owner, {120, 80}, {300, 200}));
  const std::string hints = xprop(owner, "WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("minimum size: 120 by 80"), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: 300 by 200"), std::string::npos) << hints;
  EXPECT_NE(hints.find("Static"), std::string::npos) << hints;
  EXPECT_NE(xprop(owner, "_NET_WM_PID").find(std::to_string(getpid())), std::string::npos);

  ASSERT_TRUE(display_->set_opacity(owner, 0x80));
  EXPECT_NE(xprop(owner, "_NET_WM_WINDOW_OPACITY").find("2155905152"), std::string::npos);  // 0x80808080
}

TEST_F(DisplayX11Manager, WindowAtTellsOwnForeignDesktopAndNothing) {
  const WindowId own = shown(Rect::from_xywh(100, 100, 100, 100));
  ::Display* other = XOpenDisplay(xvfb_->display().c_str());
  ASSERT_TRUE(other);
  const ::Window foreign = XCreateSimpleWindow(other, DefaultRootWindow(other), 400, 100, 100, 100, 0, 0, 0);
  XMapWindow(other, foreign);
  XSync(other, False);
  EXPECT_EQ(display_->window_at({150, 150}), (WindowHit{HitKind::Own, own}));
  EXPECT_EQ(display_->window_at({450, 150}), (WindowHit{HitKind::Foreign, uint32_t(foreign)}));
  EXPECT_EQ(display_->window_at({700, 500}), (WindowHit{HitKind::Desktop, 0}));
  EXPECT_EQ(display_->window_at({1024, 10}), WindowHit{});
  EXPECT_EQ(display_->window_at({-5, 10}), WindowHit{});
  // A foreign window raised over ours is what the point finds.
  XMoveWindow(other, foreign, 120, 120);
  XRaiseWindow(other, foreign);
  XSync(other, False);
  EXPECT_EQ(display_->window_at({150, 150}), (WindowHit{HitKind::Foreign, uint32_t(foreign)}));
  XCloseDisplay(other);
}

TEST_F(DisplayX11Manager, InteractiveMoveFollowsThePointerAndUncoversTheWindowBelow) {
  const WindowId below = shown(Rect::from_xywh(50, 50, 400, 300));
  const WindowId moved = shown(Rect::from_xywh(100, 100, 200, 100));
  RecordingSink sink(display_.get());
  settle(sink);
  sink.events.clear();
  EXPECT_FALSE(display_->begin_interactive_move(moved));  // no button held

  xdotool({"mousemove", "150", "150", "mousedown", "1"});
  ASSERT_TRUE(display_->begin_interactive_move(moved));
  xdotool({"mousemove_relative", "--", "40", "20"});
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(wait_for_count(sink, EventType::SizeMove, 2));
  settle(sink);

  std::vector<EventType> order;
  Rect last_configure;
  bool by_user = false;
  for (const Event& e : sink.events) {
    if (e.window != moved) continue;
    if (e.type == EventType::SizeMove || e.type == EventType::Configure) order.push_back(e.type);
    if (e.type == EventType::Configure) last_configure = e.rect, by_user = e.by_user;
  }
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order.front(), EventType::SizeMove);
  EXPECT_EQ(order.back(), EventType::SizeMove);
  EXPECT_EQ(last_configure, Rect::from_xywh(140, 120, 200, 100));
  EXPECT_TRUE(by_user);
  EXPECT_EQ(display_->client_rect(moved), Rect::from_xywh(140, 120, 200, 100));
  // The strip uncovered on the left and the top was painted below.
  Region painted;
  for (const Event& e : sink.events)
    if (e.type == EventType::Paint && e.window == below) painted.unite(e.rect);
  EXPECT_TRUE(painted.contains(Rect::from_xywh(50, 50, 40, 100))) << painted.bounds().left;
  EXPECT_TRUE(painted.contains(Rect::from_xywh(50, 50, 200, 20)));
}

TEST_F(DisplayX11Manager, InteractiveResizeGrowsUpToTheMaximum) {
  const WindowId w = shown(Rect::from_xywh(100, 100, 200, 100));
  RecordingSink sink(display_.get());
  settle(sink);

  xdotool({"mousemove", "299", "199", "mousedown", "1"});
  ASSERT_TRUE(display_->begin_interactive_resize(w, Edge::BottomRight));
  xdotool({"mousemove_relative", "--", "30", "10"});
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(wait_for_count(sink, EventType::SizeMove, 2));
  EXPECT_EQ(display_->client_rect(w), Rect::from_xywh(100, 100, 230, 110));

  ASSERT_TRUE(display_->set_size_limits(w, {50, 50}, {250, 115}));
  sink.events.clear();
  xdotool({"mousemove", "329", "209", "mousedown", "1"});
  ASSERT_TRUE(display_->begin_interactive_resize(w, Edge::BottomRight));
  xdotool({"mousemove_relative", "--", "100", "100"});
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(wait_for_count(sink, EventType::SizeMove, 2));
  EXPECT_EQ(display_->client_rect(w), Rect::from_xywh(100, 100, 250, 115));
}

}  // namespace
}  // namespace qe::platform
