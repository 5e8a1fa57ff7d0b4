// Pointer input: on the display in memory through the Injector (targets,
// implicit capture, capture, click-to-focus, the interactive move, wheel,
// confinement), and the same pointer paths on an Xvfb driven with xdotool.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "tests/platform/display_util.h"
#include "tests/platform/menu_util.h"
#include "tests/support/xvfb.h"

namespace qe::platform {
namespace {

using test::RecordingSink;

// The events of that type for no window of ours (a button grab's).
int unowned(const RecordingSink& s, EventType t) {
  return int(std::count_if(s.events.begin(), s.events.end(),
                           [&](const Event& e) { return e.type == t && e.window == kNoWindow; }));
}

std::vector<Event> of_type(const RecordingSink& s, EventType t) {
  std::vector<Event> out;
  for (const Event& e : s.events)
    if (e.type == t) out.push_back(e);
  return out;
}

class MemoryPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = display_open_memory();
    ASSERT_TRUE(display_);
    a_ = shown(Rect::from_xywh(0, 0, 100, 100));
    b_ = shown(Rect::from_xywh(200, 0, 100, 100));
    drain();
  }
  WindowId shown(const Rect& r, WindowKind kind = WindowKind::Normal, const WindowStyle& style = {}) {
    const WindowId w = display_->create_window(r, kind, {}, style);
    display_->show(w, ShowCommand::ShowNoActivate);
    return w;
  }
  RecordingSink drain() {
    RecordingSink sink(display_.get());
    display_->deliver_events(sink);
    display_->deliver_paints(sink);
    return sink;
  }
  void click(Point p) {
    Injector in(*display_);
    in.move(p);
    in.button(MouseButton::Left, true);
    in.button(MouseButton::Left, false);
  }
  std::unique_ptr<Display> display_;
  WindowId a_ = kNoWindow, b_ = kNoWindow;
};

TEST_F(MemoryPointer, PressMoveOutsideAndReleaseAllGoToThePressedWindow) {
  Injector in(*display_);
  in.move({10, 10});
  in.button(MouseButton::Left, true);
  in.move({250, 50});  // over B
  in.button(MouseButton::Left, false);
  RecordingSink sink = drain();
  const auto buttons = of_type(sink, EventType::PointerButton);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].window, a_);
  EXPECT_TRUE(buttons[0].down);
  EXPECT_EQ(buttons[0].buttons, kMkLButton);
  EXPECT_EQ(buttons[1].window, a_);
  EXPECT_FALSE(buttons[1].down);
  EXPECT_EQ(buttons[1].buttons, 0u);
  const auto moves = of_type(sink, EventType::PointerMove);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1].window, a_);
  EXPECT_EQ(moves[1].client, (Point{250, 50}));  // outside A's client area
  EXPECT_EQ(moves[1].screen, (Point{250, 50}));
  // Afterwards the pointer belongs to the window under it again.
  in.move({260, 60});
  sink = drain();
  ASSERT_EQ(of_type(sink, EventType::PointerMove).size(), 1u);
  EXPECT_EQ(of_type(sink, EventType::PointerMove)[0].window, b_);
  EXPECT_EQ(of_type(sink, EventType::PointerMove)[0].client, (Point{60, 60}));
  EXPECT_EQ(sink.count(EventType::PointerLeave, a_), 1);
}

TEST_F(MemoryPointer, CaptureTakesEveryEventUntilReleased) {
  Injector in(*display_);
  ASSERT_TRUE(display_->capture_pointer(b_));
  EXPECT_EQ(display_->capture(), b_);
  in.move({10, 10});
  in.button(MouseButton::Left, true);
  in.button(MouseButton::Left, false);
  RecordingSink sink = drain();
  EXPECT_EQ(sink.count(EventType::PointerButton, b_), 2);
  EXPECT_EQ(sink.count(EventType::PointerButton, a_), 0);
  ASSERT_TRUE(display_->release_capture());
  EXPECT_FALSE(display_->release_capture());
  in.button(MouseButton::Left, true);
  in.button(MouseButton::Left, false);
  sink = drain();
  EXPECT_EQ(sink.count(EventType::CaptureLost, b_), 1);
  EXPECT_EQ(sink.count(EventType::PointerButton, a_), 2);

  // A capture moved to another window, or broken by hiding, is lost.
  display_->capture_pointer(a_);
  display_->capture_pointer(b_);
  display_->show(b_, ShowCommand::Hide);
  sink = drain();
  EXPECT_EQ(sink.count(EventType::CaptureLost, a_), 1);
  EXPECT_EQ(sink.count(EventType::CaptureLost, b_), 1);
  EXPECT_EQ(display_->capture(), kNoWindow);
}

// A task's button grab: presses and moves over no window come as events of
// no window; our windows still get theirs; without the grab nothing comes.
TEST_F(MemoryPointer, ButtonGrabReportsPressesOverNoWindow) {
  display_->grab_buttons(true);
  EXPECT_TRUE(display_->buttons_grabbed());
  click({150, 50});
  RecordingSink sink = drain();
  const auto buttons = of_type(sink, EventType::PointerButton);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].window, kNoWindow);
  EXPECT_EQ(buttons[0].screen, (Point{150, 50}));
  EXPECT_TRUE(buttons[0].down);
  EXPECT_EQ(buttons[0].buttons, kMkLButton);
  EXPECT_FALSE(buttons[1].down);
  EXPECT_EQ(unowned(sink, EventType::PointerMove), 1);
  EXPECT_EQ(display_->active(), kNoWindow);  // a press on nothing activates nothing

  click({250, 50});
  sink = drain();
  EXPECT_EQ(sink.count(EventType::PointerButton, b_), 2);
  EXPECT_EQ(unowned(sink, EventType::PointerButton), 0);

  display_->grab_buttons(false);
  click({150, 50});
  sink = drain();
  EXPECT_EQ(sink.count(EventType::PointerButton), 0);
  EXPECT_EQ(unowned(sink, EventType::PointerMove), 0);
}

TEST_F(MemoryPointer, CaptureOfUnknownOrDestroyedWindowIsRefused) {
  const WindowId gone = shown(Rect::from_xywh(0, 0, 10, 10));
  display_->destroy_window(gone);
  ASSERT_TRUE(display_->capture_pointer(a_));
  EXPECT_FALSE(display_->capture_pointer(gone));
  EXPECT_FALSE(display_->capture_pointer(0x1234));
  EXPECT_EQ(display_->capture(), a_);
}

TEST_F(MemoryPointer, PressActivatesAndRaisesExceptNoActivateAndPopups) {
  WindowStyle no_act;
  no_act.no_activate = true;
  const WindowId quiet = shown(Rect::from_xywh(400, 0, 50, 50), WindowKind::Normal, no_act);
  const WindowId popup = shown(Rect::from_xywh(500, 0, 50, 50), WindowKind::Popup);
  display_->restack(b_, Restack::Top);
  display_->activate(b_);
  drain();
  Injector in(*display_);
  click({10, 10});
  auto sink = drain();
  EXPECT_EQ(display_->active(), a_);
  EXPECT_EQ(display_->stacking_order().back(), popup);  // popups stay above
  const auto order = display_->stacking_order();
  EXPECT_GT(std::find(order.begin(), order.end(), a_) - order.begin(),
            std::find(order.begin(), order.end(), b_) - order.begin());
  const auto buttons = of_type(sink, EventType::PointerButton);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_TRUE(buttons[0].activating);
  EXPECT_FALSE(buttons[1].activating);
  bool by_click = false;
  for (const Event& e : sink.events)
    if (e.type == EventType::Activate && e.window == a_ && e.gained) by_click = e.by_user;
  EXPECT_TRUE(by_click);

  click({410, 10});
  click({510, 10});
  sink = drain();
  EXPECT_EQ(display_->active(), a_);
  EXPECT_EQ(sink.count(EventType::PointerButton, quiet), 2);
  EXPECT_EQ(sink.count(EventType::PointerButton, popup), 2);
  EXPECT_EQ(sink.count(EventType::Activate), 0);
}

TEST_F(MemoryPointer, InteractiveMoveFollowsInjectedPointer) {
  Injector in(*display_);
  in.move({220, 10});
  in.button(MouseButton::Left, true);
  ASSERT_TRUE(display_->begin_interactive_move(b_));
  in.move({260, 30});
  in.button(MouseButton::Left, false);
  RecordingSink sink = drain();
  std::vector<EventType> got;
  for (const Event& e : sink.events)
    if (e.window == b_ && (e.type == EventType::SizeMove || e.type == EventType::Configure ||
                           e.type == EventType::PointerMove || e.type == EventType::PointerButton))
      got.push_back(e.type);
  // The press reached B before the move began; nothing more did.
  EXPECT_EQ(got, (std::vector<EventType>{EventType::PointerMove, EventType::PointerButton, EventType::SizeMove,
                                         EventType::Configure, EventType::SizeMove}));
  EXPECT_EQ(display_->client_rect(b_), Rect::from_xywh(240, 20, 100, 100));
  EXPECT_FALSE(display_->begin_interactive_move(b_));  // buttons up now
}

TEST_F(MemoryPointer, WheelConfinementAndWarp) {
  Injector in(*display_);
  in.move({10, 10});
  in.wheel(120);
  in.wheel(-3);
  RecordingSink sink = drain();
  const auto wheels = of_type(sink, EventType::PointerWheel);
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(wheels[0].wheel, 120);
  EXPECT_EQ(wheels[1].wheel, -120);

  const Rect box = Rect::from_xywh(100, 100, 50, 50);
  ASSERT_TRUE(display_->confine_pointer(&box));
  EXPECT_EQ(display_->pointer_position(), (Point{100, 100}));  // pulled inside
  in.move({300, 300});
  EXPECT_EQ(display_->pointer_position(), (Point{149, 149}));
  ASSERT_TRUE(display_->confine_pointer(nullptr));
  in.move({300, 300});
  EXPECT_EQ(display_->pointer_position(), (Point{300, 300}));
  const Rect empty{};
  EXPECT_FALSE(display_->confine_pointer(&empty));

  in.move({5000, -20});  // outside the screen: clamped
  EXPECT_EQ(display_->pointer_position(), (Point{1023, 0}));
  drain();
  ASSERT_TRUE(display_->warp_pointer({20, 30}));
  sink = drain();
  ASSERT_EQ(of_type(sink, EventType::PointerMove).size(), 1u);
  EXPECT_EQ(of_type(sink, EventType::PointerMove)[0].screen, (Point{20, 30}));
  EXPECT_EQ(of_type(sink, EventType::PointerMove)[0].window, a_);
  EXPECT_FALSE(display_->buttons_swapped());
  EXPECT_FALSE(in.button(MouseButton::None, true));
}


// A's client area moves down by 20 to make room for a bar strip 20 high at
// the top of the screen; left presses on it are not tracked.
TEST_F(MemoryPointer, MenuBarAreaUnlessCaptured) {
  test::RecordingMenuClient client;
  MenuHost& menus = display_->menus();
  menus.set_client(&client);
  display_->set_geometry(a_, Rect::from_xywh(0, 20, 100, 80));
  const MenuId bar = menus.create_bar();
  menus.append(bar, {0, 1, kNoMenu});
  ASSERT_TRUE(menus.attach_bar(a_, bar));
  ASSERT_TRUE(menus.set_bar_tracking(a_, false));
  EXPECT_FALSE(menus.attach_bar(0x4242, bar));
  drain();
  struct Case {
    Point at;
    bool capture;
    WindowId window;
    PointerArea area;
  } cases[] = {
      {{10, 10}, false, a_, PointerArea::MenuBar},
      {{99, 19}, false, a_, PointerArea::MenuBar},
      {{10, 20}, false, a_, PointerArea::Client},  // the bar's bottom row is excluded
      {{210, 10}, false, b_, PointerArea::Client},  // B has no bar
      {{10, 10}, true, a_, PointerArea::Client},    // a captured window's events are the client's
  };
  for (const Case& c : cases) {
    if (c.capture) display_->capture_pointer(c.window);
    click(c.at);
    if (c.capture) display_->release_capture();
    const auto buttons = of_type(drain(), EventType::PointerButton);
    ASSERT_EQ(buttons.size(), 2u);
    for (const Event& e : buttons) {
      EXPECT_EQ(e.window, c.window);
      EXPECT_EQ(e.area, c.area) << c.at.x << "," << c.at.y;
    }
  }
  Injector in(*display_);
  in.move({20, 5});
  in.wheel(120);
  for (const Event& e : drain().events)
    if (e.type == EventType::PointerMove || e.type == EventType::PointerWheel) {
      EXPECT_EQ(e.area, PointerArea::MenuBar);
    }
  ASSERT_TRUE(menus.attach_bar(a_, kNoMenu));
  click({10, 30});
  for (const Event& e : of_type(drain(), EventType::PointerButton)) EXPECT_EQ(e.area, PointerArea::Client);
  menus.set_client(nullptr);
}

// A layered window over A: its left half fully transparent, its right half
// barely visible (alpha 1).
TEST_F(MemoryPointer, TransparentPixelsOfLayeredWindowsLetThePointerThrough) {
  const WindowId top = shown(Rect::from_xywh(0, 0, 100, 100));
  auto content = Surface::create(PixelFormat::Argb8888, {100, 100});
  ASSERT_TRUE(content);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 50; x < 100; ++x) reinterpret_cast<uint32_t*>(content->row(y))[x] = 0x01ff0000;
  ASSERT_TRUE(display_->update_layered(top, *content));
  EXPECT_EQ(display_->window_at({10, 10}), (WindowHit{HitKind::Own, a_}));
  EXPECT_EQ(display_->window_at({60, 10}), (WindowHit{HitKind::Own, top}));
  click({60, 10});
  click({10, 10});  // raises A: the layered window is clicked first
  RecordingSink sink = drain();
  EXPECT_EQ(sink.count(EventType::PointerButton, a_), 2);
  EXPECT_EQ(sink.count(EventType::PointerButton, top), 2);
  // The pixels shown are the content's colours.
  display_->restack(top, Restack::Top);
  display_->flush();
  EXPECT_EQ(test::screen_pixel(*display_, 60, 10), (Rgb{255, 0, 0, 255}));

  // Fully transparent everywhere: the window is not there for the pointer.
  auto clear = Surface::create(PixelFormat::Argb8888Premul, {100, 100});
  ASSERT_TRUE(display_->update_layered(top, *clear));
  EXPECT_EQ(display_->window_at({60, 10}), (WindowHit{HitKind::Own, a_}));

  auto opaque = Surface::create(PixelFormat::Xrgb8888, {100, 100});
  EXPECT_FALSE(display_->update_layered(top, *opaque));  // no alpha
  EXPECT_FALSE(display_->update_layered(0x4242, *clear));
  EXPECT_EQ(display_->window_at({60, 10}), (WindowHit{HitKind::Own, a_}));
}

// ---------------------------------------------------------------------------
// The same under Xvfb, with XTEST input from xdotool.

class X11Pointer : public ::testing::Test {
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
    w_ = display_->create_window(Rect::from_xywh(0, 0, 400, 400), WindowKind::Normal);
    display_->show(w_, ShowCommand::Show);
    RecordingSink sink(display_.get());
    while (loop_->wait(50, sink) > 0) {
    }
  }
  void TearDown() override {
    loop_.reset();
    display_.reset();
  }
  void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    test::run_output(argv);
  }
  RecordingSink collect(EventType t, int n) {
    RecordingSink sink(display_.get());
    for (int waited = 0; sink.count(t) < n && waited < 3000; waited += 20) loop_->wait(20, sink);
    loop_->wait(50, sink);
    return sink;
  }
  static test::Xvfb* xvfb_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<EventLoop> loop_;
  WindowId w_ = kNoWindow;
};
test::Xvfb* X11Pointer::xvfb_ = nullptr;

TEST_F(X11Pointer, WheelButtonsAndClickMasks) {
  xdotool({"mousemove", "50", "60", "click", "4", "click", "5", "click", "6"});
  RecordingSink sink = collect(EventType::PointerWheel, 2);
  const auto wheels = of_type(sink, EventType::PointerWheel);
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(wheels[0].wheel, 120);
  EXPECT_EQ(wheels[1].wheel, -120);
  EXPECT_EQ(sink.count(EventType::PointerButton), 0);  // wheel buttons are no clicks

  xdotool({"click", "1"});
  sink = collect(EventType::PointerButton, 2);
  const auto buttons = of_type(sink, EventType::PointerButton);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_TRUE(buttons[0].down);
  EXPECT_EQ(buttons[0].buttons, kMkLButton);
  EXPECT_EQ(buttons[0].client, (Point{50, 60}));
  EXPECT_FALSE(buttons[1].down);
  EXPECT_EQ(buttons[1].buttons, 0u);
  EXPECT_EQ(display_->pointer_buttons(), 0u);
}

TEST_F(X11Pointer, ConfinementHoldsThePointerAndWarpMovesIt) {
  const Rect box = Rect::from_xywh(100, 100, 50, 50);
  ASSERT_TRUE(display_->confine_pointer(&box));
  xdotool({"mousemove", "300", "300"});
  EXPECT_EQ(display_->pointer_position(), (Point{149, 149}));
  ASSERT_TRUE(display_->confine_pointer(nullptr));
  xdotool({"mousemove", "300", "300"});
  EXPECT_EQ(display_->pointer_position(), (Point{300, 300}));

  collect(EventType::PointerMove, 1);
  ASSERT_TRUE(display_->warp_pointer({20, 30}));
  RecordingSink sink = collect(EventType::PointerMove, 1);
  const auto moves = of_type(sink, EventType::PointerMove);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().screen, (Point{20, 30}));
  EXPECT_EQ(display_->pointer_position(), (Point{20, 30}));
}

TEST_F(X11Pointer, CaptureGetsClicksElsewhere) {
  const WindowId other = display_->create_window(Rect::from_xywh(500, 0, 100, 100), WindowKind::Normal);
  display_->show(other, ShowCommand::ShowNoActivate);
  collect(EventType::Paint, 1);
  ASSERT_TRUE(display_->capture_pointer(other));
  xdotool({"mousemove", "50", "50", "click", "1"});
  RecordingSink sink = collect(EventType::PointerButton, 2);
  EXPECT_EQ(sink.count(EventType::PointerButton, other), 2);
  EXPECT_EQ(sink.count(EventType::PointerButton, w_), 0);
  for (const Event& e : of_type(sink, EventType::PointerButton)) EXPECT_EQ(e.client, (Point{-450, 50}));
  ASSERT_TRUE(display_->release_capture());
  xdotool({"click", "1"});
  sink = collect(EventType::PointerButton, 2);
  EXPECT_EQ(sink.count(EventType::PointerButton, w_), 2);
}

// The grab takes presses over the root; a capture taken and let go during
// it leaves the grab in place; its end frees them.
TEST_F(X11Pointer, ButtonGrabGetsPressesOverTheRoot) {
  display_->grab_buttons(true);
  xdotool({"mousemove", "600", "500", "click", "1"});
  RecordingSink sink = collect(EventType::PointerButton, 2);
  EXPECT_EQ(unowned(sink, EventType::PointerButton), 2);
  for (const Event& e : of_type(sink, EventType::PointerButton)) EXPECT_EQ(e.screen, (Point{600, 500}));

  xdotool({"mousemove", "50", "50", "click", "1"});
  sink = collect(EventType::PointerButton, 2);
  EXPECT_EQ(sink.count(EventType::PointerButton, w_), 2);

  ASSERT_TRUE(display_->capture_pointer(w_));
  ASSERT_TRUE(display_->release_capture());
  xdotool({"mousemove", "600", "500", "click", "1"});
  sink = collect(EventType::PointerButton, 2);
  EXPECT_EQ(unowned(sink, EventType::PointerButton), 2);

  display_->grab_buttons(false);
  xdotool({"click", "1"});
  xdotool({"mousemove", "50", "50", "click", "1"});  // a click of ours marks the end
  sink = collect(EventType::PointerButton, 2);
  EXPECT_EQ(unowned(sink, EventType::PointerButton), 0);
  EXPECT_EQ(sink.count(EventType::PointerButton, w_), 2);
}

// The window's client moves down by 20 for a strip 20 high whose left
// presses are not tracked.
TEST_F(X11Pointer, MenuBarAreaAndLayeredTransparency) {
  test::RecordingMenuClient client;
  MenuHost& menus = display_->menus();
  menus.set_client(&client);
  display_->set_geometry(w_, Rect::from_xywh(0, 20, 400, 380));
  const MenuId bar = menus.create_bar();
  menus.append(bar, {0, 1, kNoMenu});
  ASSERT_TRUE(menus.attach_bar(w_, bar));
  ASSERT_TRUE(menus.set_bar_tracking(w_, false));
  collect(EventType::Paint, 1);
  xdotool({"mousemove", "50", "10", "click", "1", "mousemove", "50", "60", "click", "1"});
  RecordingSink sink = collect(EventType::PointerButton, 4);
  auto buttons = of_type(sink, EventType::PointerButton);
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons[0].area, PointerArea::MenuBar);
  EXPECT_EQ(buttons[1].area, PointerArea::MenuBar);
  EXPECT_EQ(buttons[2].area, PointerArea::Client);
  EXPECT_EQ(buttons[3].area, PointerArea::Client);

  // A layered window over the left part, transparent in its left half.
  const WindowId top = display_->create_window(Rect::from_xywh(0, 100, 100, 100), WindowKind::Normal);
  display_->show(top, ShowCommand::ShowNoActivate);
  auto content = Surface::create(PixelFormat::Argb8888, {100, 100});
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 50; x < 100; ++x) reinterpret_cast<uint32_t*>(content->row(y))[x] = 0xff00ff00;
  ASSERT_TRUE(display_->update_layered(top, *content));
  collect(EventType::Paint, 1);
  xdotool({"mousemove", "20", "150", "click", "1", "mousemove", "70", "150", "click", "1"});
  sink = collect(EventType::PointerButton, 4);
  buttons = of_type(sink, EventType::PointerButton);
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons[0].window, w_);
  EXPECT_EQ(buttons[1].window, w_);
  EXPECT_EQ(buttons[2].window, top);
  EXPECT_EQ(buttons[3].window, top);
}

}  // namespace
}  // namespace qe::platform
