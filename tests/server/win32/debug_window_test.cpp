// The debug output window in the server's process on the display in memory:
// its placement file, the lines it shows, how it follows new lines, its
// scrolling and closing. Events go through the server's window procedure.
#include "server/win32/debug_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/trace/debug_channel.h"
#include "server/core/window_stack.h"
#include "server/win32/display_open.h"
#include "server/win32/window_proc.h"
#include "tests/server/win32/fon_file.h"
#include "tests/support/fixtures.h"

namespace qe::test {
namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

constexpr int32_t kBar = 14;  // the bars' thickness
constexpr platform::Rgb kInk{0xC0, 0xC0, 0xC0};

class DebugWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("USER_PATH", user_.path().c_str(), 1);
    qe_set_displayname("dwin");
    ASSERT_EQ(InitAppl(), 1);
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    ASSERT_TRUE(debug_channel_open_reader(nullptr));
  }
  void TearDown() override {
    close_display();
    debug_channel_close_reader();
    qe_dll_printf(nullptr);
    unsetenv("USER_PATH");
  }
  std::string user_dir() const { return user_.path() + "/USER/dwin"; }
  platform::Display& display() { return *screen_state().display; }
  platform::WindowId open(int32_t show = 1) {
    platform::WindowId id = 0;
    EXPECT_EQ(_InitDisplay(0, show, &id), 1);
    return id;
  }
  void send(platform::Event e) {
    e.window = debug_window_view().window;
    window_proc().on_event(e);
  }
  void key(uint32_t vk) {
    platform::Event e;
    e.type = platform::EventType::Key;
    e.key = vk;
    e.down = true;
    send(e);
  }
  // A left press at a client point, a move to another with the button held, the release.
  void click(platform::Point at, std::optional<platform::Point> drag_to = {}) {
    platform::Event e;
    e.type = platform::EventType::PointerButton;
    e.button = platform::MouseButton::Left;
    e.down = true;
    e.client = at;
    send(e);
    if (drag_to) {
      platform::Event m;
      m.type = platform::EventType::PointerMove;
      m.client = *drag_to;
      m.buttons = platform::kMkLButton;
      send(m);
    }
    e.down = false;
    send(e);
  }
  // Pixels of the text colour in the window's row `row`, as the screen shows them.
  int ink_in_row(int32_t row) {
    display().deliver_paints(window_proc());
    display().flush();
    const DebugWindowView v = debug_window_view();
    const platform::Rect client = *display().client_rect(v.window);
    auto shot = display().read_screen(platform::Rect::from_xywh(
        client.left, client.top + row * v.line_height, int32_t(client.width()) - kBar, v.line_height));
    if (!shot) return -1;
    int ink = 0;
    for (int32_t y = 0; y < shot->height(); ++y)
      for (int32_t x = 0; x < shot->width(); ++x) ink += shot->decode(shot->pixel({x, y})) == kInk;
    return ink;
  }

  TempDir user_;
};

TEST_F(DebugWindow, PlacementComesFromTheFileAndGoesBackAfterAMove) {
  struct Case {
    const char* name;
    std::optional<DebugPlacement> file;
    platform::Rect expected;
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, {0, 0, 300, 300}},
      {"kept place", DebugPlacement{40, 30, 440, 330}, {40, 30, 440, 330}},
      {"too small for its bars", DebugPlacement{10, 10, 20, 20}, {0, 0, 300, 300}},
      {"right of left reversed", DebugPlacement{400, 10, 100, 300}, {0, 0, 300, 300}},
      {"beyond the platform", DebugPlacement{-2147483647, 0, 2147483647, 300}, {0, 0, 300, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((user_dir() + "/debug.cfg").c_str());
    if (c.file) {
      ASSERT_TRUE(write_debug_placement(user_dir(), *c.file));
    }
    const platform::WindowId id = open();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(display().class_name(id), "DisplayClass");
    EXPECT_EQ(display().title(id), u"Sarvint9");
    EXPECT_EQ(display().state(id)->outer, c.expected);

    // The end of an interactive move keeps the window's rectangle.
    ASSERT_TRUE(display().set_geometry(id, platform::Rect::from_xywh(70, 80, 250, 200)));
    platform::Event end;
    end.type = platform::EventType::SizeMove;
    send(end);
    const DebugPlacement kept = read_debug_placement(user_dir());
    const platform::Rect outer = display().state(id)->outer;
    EXPECT_EQ((platform::Rect{kept.left, kept.top, kept.right, kept.bottom}), outer);
  }
}

TEST_F(DebugWindow, ShowsNewLinesInItsTextColourAndStaysOutOfTheStack) {
  const size_t stack = window_stack().size();
  open();
  EXPECT_TRUE(display().visible(debug_window_view().window));
  const int32_t next_row = debug_channel_lines().count() - debug_window_view().top + 1;
  ASSERT_LT(next_row, debug_window_view().rows);
  EXPECT_EQ(ink_in_row(next_row), 0);
  qe_dll_printf("IIII llll HHHH\n");
  EXPECT_GT(ink_in_row(next_row), 0);
  EXPECT_EQ(window_stack().size(), stack);
}

TEST_F(DebugWindow, HiddenWithoutShowAndOnCloseWhileLinesStillArrive) {
  const platform::WindowId id = open(0);
  EXPECT_FALSE(display().visible(id));
  display().show(id, platform::ShowCommand::Show);
  platform::Event close;
  close.type = platform::EventType::CloseRequest;
  send(close);
  EXPECT_FALSE(display().visible(id));
  ASSERT_TRUE(display().state(id));  // hidden, not gone
  qe_dll_printf("after closing\n");
  EXPECT_EQ(debug_channel_lines().line(debug_channel_lines().count() - 1), "after closing");
  display().show(id, platform::ShowCommand::Show);
  const int32_t row = debug_channel_lines().count() - debug_window_view().top;
  ASSERT_LT(row, debug_window_view().rows);
  EXPECT_GT(ink_in_row(row), 0);
}

TEST_F(DebugWindow, AfterThreeHundredLinesTheLastOnesShowAtTheBottom) {
  open();
  for (int i = 1; i <= 300; ++i) qe_dll_printf("line %d\n", i);
  const DebugLineRing& ring = debug_channel_lines();
  ASSERT_EQ(ring.count(), 256);
  EXPECT_EQ(ring.line(0), "line 45");
  EXPECT_EQ(ring.line(255), "line 300");
  // The view followed the lines down: line 300 is on the last whole row.
  const DebugWindowView v = debug_window_view();
  EXPECT_EQ(256 - v.top, v.rows - 1);
  EXPECT_GT(ink_in_row(v.rows - 1), 0);
  EXPECT_EQ(ink_in_row(v.rows), 0);  // the part row below stays black
}

TEST_F(DebugWindow, ScrollsByKeysWheelAndItsOwnBars) {
  open();
  for (int i = 1; i <= 300; ++i) qe_dll_printf("a rather long line to scroll sideways, number %d\n", i);
  const DebugWindowView v = debug_window_view();
  ASSERT_GT(v.rows, 2);
  ASSERT_EQ(v.top_max, 258 - v.rows);
  ASSERT_EQ(v.left_max, 258 - v.columns);
  const platform::Rect client = *display().client_rect(v.window);
  const int32_t w = int32_t(client.width()), h = int32_t(client.height());
  const platform::Point down_arrow{w - kBar / 2, h - kBar - kBar / 2};
  const platform::Point up_arrow{w - kBar / 2, kBar / 2};
  const platform::Point right_arrow{w - kBar - kBar / 2, h - kBar / 2};
  const platform::Point near_bottom_of_trough{w - kBar / 2, h - 2 * kBar - 1};

  struct Case {
    const char* name;
    bool from_top;  // else from the end
    std::function<void()> act;
    int32_t top, left;
  };
  const std::vector<Case> cases = {
      {"down key", true, [&] { key(platform::vk::kDown); }, 1, 0},
      {"up key stops at the top", true, [&] { key(platform::vk::kUp); }, 0, 0},
      {"page down", true, [&] { key(platform::vk::kNext); }, v.rows, 0},
      {"page up stops at the top", true, [&] { key(platform::vk::kPrior); }, 0, 0},
      {"end", true, [&] { key(platform::vk::kEnd); }, v.top_max, 0},
      {"down key stops at the end", false, [&] { key(platform::vk::kDown); }, v.top_max, 0},
      {"home", false, [&] { key(platform::vk::kHome); }, 0, 0},
      {"right key", true, [&] { key(platform::vk::kRight); }, 0, 1},
      {"left key stops at the left", true, [&] { key(platform::vk::kLeft); }, 0, 0},
      {"wheel towards the user", true,
       [&] {
         platform::Event e;
         e.type = platform::EventType::PointerWheel;
         e.wheel = -platform::kWheelDelta;
         send(e);
       },
       3, 0},
      {"down arrow", true, [&] { click(down_arrow); }, 1, 0},
      {"up arrow", false, [&] { click(up_arrow); }, v.top_max - 1, 0},
      {"right arrow", true, [&] { click(right_arrow); }, 0, 1},
      {"trough below the thumb", true, [&] { click(near_bottom_of_trough); }, v.rows, 0},
      {"thumb dragged to the bottom", true,
       [&] { click({w - kBar / 2, kBar + 2}, platform::Point{w - kBar / 2, h}); }, v.top_max, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    key(c.from_top ? platform::vk::kHome : platform::vk::kEnd);
    key(platform::vk::kLeft);
    c.act();
    EXPECT_EQ(debug_window_view().top, c.top);
    EXPECT_EQ(debug_window_view().left, c.left);
  }
}

TEST_F(DebugWindow, RangesFollowTheClientSize) {
  const platform::WindowId id = open();
  key(platform::vk::kEnd);
  const int32_t small_max = debug_window_view().top_max;
  ASSERT_EQ(debug_window_view().top, small_max);
  ASSERT_TRUE(display().set_geometry(id, platform::Rect::from_xywh(0, 0, 400, 470)));
  platform::Event paint;
  paint.type = platform::EventType::Paint;
  send(paint);
  const DebugWindowView v = debug_window_view();
  EXPECT_EQ(v.rows, (470 - kBar) / v.line_height);
  EXPECT_EQ(v.top_max, 258 - v.rows);
  EXPECT_LT(v.top_max, small_max);
  EXPECT_EQ(v.top, v.top_max);  // the position kept within the new range
}

}  // namespace
}  // namespace qe::test
