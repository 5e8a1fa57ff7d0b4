// The notification area: slots and injected clicks in memory, and on an Xvfb
// docking into a small tray of the test's own, clicks through xdotool, and a
// tray that goes away.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "platform/input.h"
#include "tests/platform/display_util.h"
#include "tests/platform/tray_manager.h"
#include "tests/support/xvfb.h"

// X's headers come last: they define macros with common names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qe::platform {
namespace {

using test::RecordingSink;
using test::TrayManager;
using test::Xvfb;

constexpr Rgb kRed{220, 20, 30}, kBlue{20, 40, 210};

// 16 x 16: the left half red, the right half blue, opaque.
std::unique_ptr<Surface> two_colour_icon() {
  auto s = Surface::create(PixelFormat::Argb8888Premul, {16, 16});
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) s->set_pixel({x, y}, s->encode(x < 8 ? kRed : kBlue));
  return s;
}

std::vector<Event> tray_clicks(const RecordingSink& sink) {
  std::vector<Event> out;
  for (const Event& e : sink.events)
    if (e.type == EventType::TrayClick) out.push_back(e);
  return out;
}

TEST(TrayMemory, SlotsKeepTheirTipsAndInjectedClicksComeFromThem) {
  auto d = display_open_memory();
  Injector in(*d);
  auto icon = two_colour_icon();
  EXPECT_FALSE(in.tray_click(2, MouseButton::Left));  // nothing shown yet
  ASSERT_TRUE(d->tray_set(2, icon.get(), u"Pump"));
  EXPECT_EQ(d->tray_tip(2), u"Pump");
  ASSERT_TRUE(d->tray_set(2, nullptr, std::nullopt));  // none keeps the tip
  EXPECT_EQ(d->tray_tip(2), u"Pump");
  ASSERT_TRUE(in.move({10, 20}));
  ASSERT_TRUE(in.tray_click(2, MouseButton::Left));
  ASSERT_TRUE(in.tray_click(2, MouseButton::Right));
  RecordingSink sink;
  d->deliver_events(sink);
  const auto clicks = tray_clicks(sink);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].slot, 2u);
  EXPECT_EQ(clicks[0].button, MouseButton::Left);
  EXPECT_EQ(clicks[0].screen, (Point{10, 20}));
  EXPECT_EQ(clicks[1].button, MouseButton::Right);
  EXPECT_TRUE(d->tray_remove(2));
  EXPECT_FALSE(d->tray_tip(2));
  EXPECT_FALSE(in.tray_click(2, MouseButton::Left));
}

TEST(TrayMemory, AClickStillQueuedForARemovedSlotIsNotDelivered) {
  auto d = display_open_memory();
  Injector in(*d);
  ASSERT_TRUE(d->tray_set(2, nullptr, u"two"));
  ASSERT_TRUE(d->tray_set(3, nullptr, u"three"));
  ASSERT_TRUE(in.tray_click(2, MouseButton::Left));
  ASSERT_TRUE(in.tray_click(3, MouseButton::Left));
  ASSERT_TRUE(d->tray_remove(2));
  RecordingSink sink;
  d->deliver_events(sink);
  const auto clicks = tray_clicks(sink);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].slot, 3u);
}

class TrayX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    XInitThreads();  // the tray runs on a thread of its own
    xvfb_ = new Xvfb();
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    x_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_TRUE(x_);
    display_ = display_open_x11(xvfb_->display().c_str());
    ASSERT_TRUE(display_);
    loop_ = std::make_unique<EventLoop>(*display_);
  }
  void TearDown() override {
    loop_.reset();
    display_.reset();
    tray_.reset();
    if (x_) XCloseDisplay(x_);
  }
  void start_tray(int size, bool visual) {
    tray_ = std::make_unique<TrayManager>(xvfb_->display(), size, visual);
    ASSERT_TRUE(tray_->ok());
  }
  // Pumps our loop until `done` holds, at most a few seconds.
  template <typename F>
  bool pump_until(F done) {
    for (int i = 0; i < 250 && !done(); ++i) loop_->wait(20, sink_);
    return done();
  }
  std::string name_of(unsigned long w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x_, w, XInternAtom(x_, "_NET_WM_NAME", False), 0, 1024, False, AnyPropertyType, &type,
                       &format, &count, &after, &data);
    std::string s = data ? std::string(reinterpret_cast<char*>(data), count) : "(none)";
    if (data) XFree(data);
    return s;
  }
  void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    test::run_output(argv);
  }

  static Xvfb* xvfb_;
  ::Display* x_ = nullptr;
  std::unique_ptr<Display> display_;
  std::unique_ptr<EventLoop> loop_;
  std::unique_ptr<TrayManager> tray_;
  RecordingSink sink_;
};
Xvfb* TrayX11::xvfb_ = nullptr;

TEST_F(TrayX11, WithoutATrayNothingIsShown) {
  auto icon = two_colour_icon();
  EXPECT_FALSE(display_->tray_set(2, icon.get(), u"Pump"));
  EXPECT_FALSE(display_->tray_tip(2));
}

TEST_F(TrayX11, AnIconDocksOnceTakesPressesChangesItsTipAndUndocks) {
  start_tray(24, true);
  auto icon = two_colour_icon();
  ASSERT_TRUE(display_->tray_set(2, icon.get(), u"Pump \u20ac"));
  ASSERT_TRUE(pump_until([&] { return tray_->docked().size() == 1; }));
  const unsigned long w = tray_->docked()[0];
  EXPECT_EQ(name_of(w), "Pump \xe2\x82\xac");

  // A press of each button; the move between them gives nothing.
  const std::string x = std::to_string(TrayManager::kLeft + 10);
  xdotool({"mousemove", x, "10", "click", "1"});
  ASSERT_TRUE(pump_until([&] { return tray_clicks(sink_).size() == 1; }));
  xdotool({"mousemove", std::to_string(TrayManager::kLeft + 5), "5"});
  xdotool({"click", "3"});
  ASSERT_TRUE(pump_until([&] { return tray_clicks(sink_).size() >= 2; }));
  const auto clicks = tray_clicks(sink_);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].slot, 2u);
  EXPECT_EQ(clicks[0].button, MouseButton::Left);
  EXPECT_EQ(clicks[0].screen, (Point{TrayManager::kLeft + 10, 10}));
  EXPECT_EQ(clicks[1].slot, 2u);
  EXPECT_EQ(clicks[1].button, MouseButton::Right);

  // Another tip changes the name, without a second dock request.
  ASSERT_TRUE(display_->tray_set(2, icon.get(), u"Valve"));
  XSync(x_, False);
  EXPECT_EQ(name_of(w), "Valve");
  EXPECT_EQ(tray_->dock_requests(), 1);

  EXPECT_TRUE(display_->tray_remove(2));
  EXPECT_TRUE(pump_until([&] { return tray_->docked().empty(); }));
  EXPECT_FALSE(display_->tray_tip(2));
}

// The icon fills the square the tray gives it, in the tray's visual when it
// names one.
TEST_F(TrayX11, TheIconIsScaledToTheTraysSizeInItsVisual) {
  struct Case {
    bool visual;
    int size;
    int depth;
  };
  const Case cases[] = {{true, 24, 32}, {false, 32, DefaultDepth(x_, DefaultScreen(x_))}};
  for (const Case& c : cases) {
    start_tray(c.size, c.visual);
    auto icon = two_colour_icon();
    ASSERT_TRUE(display_->tray_set(2, icon.get(), u"Pump"));
    ASSERT_TRUE(pump_until([&] { return tray_->docked().size() == 1; }));
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(x_, tray_->docked()[0], &a));
    EXPECT_EQ(a.depth, c.depth) << c.size;
    // The colours meet in the middle of the square, wherever that is.
    const int32_t half = c.size / 2;
    auto at = [&](int32_t x) {
      return test::screen_pixel(*display_, TrayManager::kLeft + x, half);
    };
    EXPECT_TRUE(pump_until([&] { return at(half - 1) == kRed && at(half) == kBlue; })) << c.size;
    EXPECT_EQ(at(0), kRed) << c.size;
    EXPECT_EQ(at(c.size - 1), kBlue) << c.size;
    display_->tray_remove(2);
    tray_.reset();
    XSync(x_, False);
  }
}

TEST_F(TrayX11, ATrayThatGoesAwayTakesTheIconsAndLaterCallsFail) {
  start_tray(24, false);
  auto icon = two_colour_icon();
  ASSERT_TRUE(display_->tray_set(2, icon.get(), u"Pump"));
  ASSERT_TRUE(pump_until([&] { return tray_->docked().size() == 1; }));
  const unsigned long w = tray_->docked()[0];
  tray_->stop();
  // The tray kept our window in its save-set: it is ours to take away.
  EXPECT_TRUE(pump_until([&] { return !display_->tray_tip(2); }));
  XSync(x_, False);
  XWindowAttributes a{};
  XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  EXPECT_FALSE(XGetWindowAttributes(x_, w, &a));
  EXPECT_FALSE(display_->tray_set(2, icon.get(), u"Pump"));
  EXPECT_FALSE(display_->tray_set(3, nullptr, std::nullopt));
}

}  // namespace
}  // namespace qe::platform
