// The X11 backend against an Xvfb of the test's own, without a window
// manager: placement and titles as X tools see them, presentation through
// MIT-SHM and through XPutImage, close requests and a lost server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <regex>
#include <string>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

// X's headers come last: they define macros with common names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qe::platform {
namespace {

using test::RecordingSink;
using test::run_output;
using test::screen_pixel;
using test::Xvfb;

constexpr Rgb kGreenish{10, 200, 30};

std::string hex_id(WindowId w) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", w);
  return buf;
}

// The number after "<label>" in a tool's output, or -1.
int field(const std::string& text, const std::string& label) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(label + R"(\s*(-?\d+))"))) return -1;
  return std::stoi(m[1]);
}

class DisplayX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new Xvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    display_ = display_open_x11(xvfb_->display().c_str());
    ASSERT_TRUE(display_);
  }
  WindowId show_demo(std::u16string_view title = u"qe-demo") {
    const WindowId w = display_->create_window(Rect::from_xywh(50, 60, 200, 100), WindowKind::Normal, title);
    display_->show(w, ShowCommand::Show);
    display_->client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, 200, 100), kGreenish);
    display_->flush();
    return w;
  }
  std::string xwininfo(WindowId w) {
    return run_output({"xwininfo", "-display", xvfb_->display(), "-id", hex_id(w)});
  }
  static Xvfb* xvfb_;
  std::unique_ptr<Display> display_;
};
Xvfb* DisplayX11::xvfb_ = nullptr;

TEST_F(DisplayX11, DemoWindowSitsWhereAskedAndShowsItsPixels) {
  const WindowId w = show_demo();
  EXPECT_FALSE(display_->in_memory());
  const std::string info =
      run_output({"xwininfo", "-display", xvfb_->display(), "-name", "qe-demo"});
  EXPECT_EQ(field(info, "Absolute upper-left X:"), 50) << info;
  EXPECT_EQ(field(info, "Absolute upper-left Y:"), 60) << info;
  EXPECT_EQ(field(info, "Width:"), 200) << info;
  EXPECT_EQ(field(info, "Height:"), 100) << info;
  EXPECT_NE(info.find("IsViewable"), std::string::npos) << info;
  EXPECT_EQ(screen_pixel(*display_, 60, 70), kGreenish);
  EXPECT_EQ(screen_pixel(*display_, 10, 10), (Rgb{0, 0, 0}));
  display_->show(w, ShowCommand::Hide);
  EXPECT_EQ(screen_pixel(*display_, 60, 70), (Rgb{0, 0, 0}));
}

TEST_F(DisplayX11, WindowIdIsTheXid) {
  const WindowId w = show_demo();
  EXPECT_GT(w, 2000u);
  EXPECT_LT(w, 0x80000000u);
  EXPECT_NE(xwininfo(w).find("\"qe-demo\""), std::string::npos);
}

TEST_F(DisplayX11, TitleIsUtf8NetWmNameAndLatin1WmName) {
  const WindowId w = show_demo(u"Gr\u00fc\u00dfe");
  const std::string net = run_output({"xprop", "-display", xvfb_->display(), "-id", hex_id(w), "-f",
                                      "_NET_WM_NAME", "8x", "_NET_WM_NAME"});
  EXPECT_NE(net.find("0x47, 0x72, 0xc3, 0xbc, 0xc3, 0x9f, 0x65"), std::string::npos) << net;
  const std::string wm = run_output({"xprop", "-display", xvfb_->display(), "-id", hex_id(w), "-f",
                                     "WM_NAME", "8x", "WM_NAME"});
  EXPECT_NE(wm.find("0x47, 0x72, 0xfc, 0xdf, 0x65"), std::string::npos) << wm;
  display_->set_title(w, u"\u4e2d\U0001F600");  // no Latin-1 form, one surrogate pair
  const std::string net2 = run_output({"xprop", "-display", xvfb_->display(), "-id", hex_id(w), "-f",
                                       "_NET_WM_NAME", "8x", "_NET_WM_NAME"});
  EXPECT_NE(net2.find("0xe4, 0xb8, 0xad, 0xf0, 0x9f, 0x98, 0x80"), std::string::npos) << net2;
}

TEST_F(DisplayX11, ClassNameIsWmClass) {
  const WindowId w = show_demo();
  ASSERT_TRUE(display_->set_class_name(w, "QeWindowClass7"));
  EXPECT_EQ(display_->class_name(w), "QeWindowClass7");
  const std::string out = run_output({"xprop", "-display", xvfb_->display(), "-id", hex_id(w), "WM_CLASS"});
  EXPECT_NE(out.find("\"QeWindowClass7\", \"QeWindowClass7\""), std::string::npos) << out;
}

TEST_F(DisplayX11, HiddenWindowExistsUnmapped) {
  const WindowId w = display_->create_window(Rect::from_xywh(0, 0, 1, 1), WindowKind::Hidden);
  ASSERT_NE(w, kNoWindow);
  display_->show(w, ShowCommand::Show);
  const std::string info = xwininfo(w);
  EXPECT_NE(info.find("Map State: IsUnMapped"), std::string::npos) << info;
}

TEST_F(DisplayX11, ScreenIsOneMonitorOfTheRootsSize) {
  const ScreenInfo s = display_->screen();
  EXPECT_EQ(s.size, (Size{1024, 768}));
  EXPECT_EQ(s.depth, 32);
  EXPECT_FALSE(s.palette);
  ASSERT_EQ(s.monitors.size(), 1u);
  EXPECT_EQ(s.monitors[0].area, Rect::from_xywh(0, 0, 1024, 768));
  EXPECT_EQ(s.monitors[0].work, Rect::from_xywh(0, 0, 1024, 768));
}

TEST_F(DisplayX11, WorkAreaIsCutByThePublishedOne) {
  ::Display* x = XOpenDisplay(xvfb_->display().c_str());
  ASSERT_TRUE(x);
  long area[4] = {0, 0, 1024, 728};
  const Atom wa = XInternAtom(x, "_NET_WORKAREA", False);
  XChangeProperty(x, DefaultRootWindow(x), wa, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(area), 4);
  XSync(x, False);
  const ScreenInfo s = display_->screen();
  XDeleteProperty(x, DefaultRootWindow(x), wa);
  XCloseDisplay(x);
  ASSERT_EQ(s.monitors.size(), 1u);
  EXPECT_EQ(s.monitors[0].work, Rect::from_xywh(0, 0, 1024, 728));
}

TEST_F(DisplayX11, DeleteWindowMessageGivesOneCloseRequest) {
  const WindowId w = show_demo();
  EventLoop loop(*display_);
  RecordingSink sink(display_.get());
  loop.wait(100, sink);  // the first Paint
  ASSERT_TRUE(qe::test::send_wm_close(xvfb_->display(), w));
  ASSERT_TRUE(test::wait_for(loop, sink, EventType::CloseRequest));
  loop.wait(100, sink);
  EXPECT_EQ(sink.count(EventType::CloseRequest), 1);
  EXPECT_EQ(sink.count(EventType::CloseRequest, w), 1);
  EXPECT_TRUE(display_->visible(w));  // closing is the receiver's decision
}

TEST_F(DisplayX11, ForeignMoveGivesConfigureAndNewGeometry) {
  const WindowId w = show_demo();
  EventLoop loop(*display_);
  RecordingSink sink(display_.get());
  ::Display* x = XOpenDisplay(xvfb_->display().c_str());
  ASSERT_TRUE(x);
  XMoveResizeWindow(x, w, 70, 80, 120, 90);
  XSync(x, False);
  XCloseDisplay(x);
  ASSERT_TRUE(test::wait_for(loop, sink, EventType::Configure));
  EXPECT_EQ(display_->client_rect(w), Rect::from_xywh(70, 80, 120, 90));
  EXPECT_EQ(sink.events.back().type, EventType::Paint);  // nothing erased, nothing lost
}

TEST_F(DisplayX11, OwnMovesGiveNoConfigure) {
  const WindowId w = show_demo();
  EventLoop loop(*display_);
  RecordingSink sink(display_.get());
  for (int i = 0; i < 5; ++i) display_->set_geometry(w, Rect::from_xywh(50 + i, 60, 200, 100 + i));
  loop.wait(200, sink);
  EXPECT_EQ(sink.count(EventType::Configure), 0);
  EXPECT_EQ(display_->client_rect(w), Rect::from_xywh(54, 60, 200, 104));
  const std::string info = xwininfo(w);
  EXPECT_EQ(field(info, "Absolute upper-left X:"), 54) << info;
  EXPECT_EQ(field(info, "Height:"), 104) << info;
}

TEST(DisplayX11NoShm, PutImagePathShowsTheSamePixels) {
  Xvfb x({"-extension", "MIT-SHM"});
  ASSERT_TRUE(x.ok());
  auto d = display_open_x11(x.display().c_str());
  ASSERT_TRUE(d);
  const std::string ext = run_output({"xdpyinfo", "-display", x.display(), "-queryExtensions"});
  if (!ext.empty()) {
    EXPECT_EQ(ext.find("MIT-SHM"), std::string::npos);
  }
  const WindowId w = d->create_window(Rect::from_xywh(50, 60, 200, 100), WindowKind::Normal);
  d->show(w, ShowCommand::Show);
  d->client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, 200, 100), kGreenish);
  d->client_canvas(w)->fill_rect(Rect::from_xywh(199, 99, 1, 1), Rgb{255, 255, 255});
  d->flush();
  EXPECT_EQ(screen_pixel(*d, 60, 70), kGreenish);
  EXPECT_EQ(screen_pixel(*d, 249, 159), (Rgb{255, 255, 255}));
}

TEST(DisplayX11Lost, KilledServerGivesSessionEnd) {
  Xvfb x;
  ASSERT_TRUE(x.ok());
  auto d = display_open_x11(x.display().c_str());
  ASSERT_TRUE(d);
  const WindowId w = d->create_window(Rect::from_xywh(0, 0, 100, 100), WindowKind::Normal);
  d->show(w, ShowCommand::Show);
  EventLoop loop(*d);
  RecordingSink sink(d.get());
  loop.wait(100, sink);
  x.kill();
  ASSERT_TRUE(test::wait_for(loop, sink, EventType::SessionEnd));
  EXPECT_EQ(sink.count(EventType::SessionEnd), 1);
  // Afterwards every call is harmless.
  d->client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, 100, 100), kGreenish);
  d->flush();
  EXPECT_EQ(d->read_screen(), nullptr);
  EXPECT_EQ(d->create_window(Rect::from_xywh(0, 0, 10, 10), WindowKind::Normal), kNoWindow);
  EXPECT_TRUE(d->destroy_window(w));
  EXPECT_EQ(loop.wait(50, sink), 0);
}

}  // namespace
}  // namespace qe::platform
