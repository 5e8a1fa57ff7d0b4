// Windows that behave, on the display in memory and on an Xvfb of the
// test's own: repainting from the trees, frames as the manager reads them,
// size limits, and interactive moves driven through XTEST with xdotool.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "server/core/window_stack.h"
#include "server/objects/area_rec.h"
#include "server/win32/display_open.h"
#include "server/win32/window_proc.h"
#include "server/win32/window_style.h"
#include "server/win32/windows.h"
#include "server/render/server_palette.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/support/xvfb.h"

namespace qe {
namespace {

using platform::Event;
using platform::EventType;
using platform::Rect;
using platform::WindowId;

enum class Screen { Memory, X11 };

// Counts the events that reach the window procedure, by type and window.
struct CountingSink : platform::EventSink {
  void on_event(const Event& e) override {
    if (e.type == EventType::Paint) ++paints[e.window];
    window_proc().on_event(e);
  }
  std::map<WindowId, int> paints;
};

class WindowBehaviour : public test::FormOpen, public ::testing::WithParamInterface<Screen> {
 protected:
  void SetUp() override {
    if (GetParam() == Screen::X11) {
      if (!xvfb_) xvfb_ = new test::Xvfb();
      ASSERT_TRUE(xvfb_->ok());
      setenv("DISPLAY", xvfb_->display().c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
    FormOpen::SetUp();
    // The fixture's display is the one in memory: the X one takes its place.
    if (GetParam() == Screen::X11) {
      close_display();
      const char* argv[] = {"Sarvint9", "-vga=800x600"};
      ASSERT_EQ(open_display(2, const_cast<char**>(argv)), 0);
      ASSERT_FALSE(s.display->in_memory());
    }
    server_area().entry(kTask)->pid = getpid();
  }
  void TearDown() override {
    FormOpen::TearDown();
    unsetenv("DISPLAY");
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }

  // A form window over the client area (screen coordinates), opened as
  // clients open them; its window.
  WindowId form(const Rect& client) {
    const int32_t tree = window_tree(client.left, s.height_1 + 1 - client.bottom, int32_t(client.width()),
                                     int32_t(client.height()));
    return WindowId(open(tree));
  }
  // Delivers what the display has, paints last, until it is quiet.
  void settle(CountingSink& sink) {
    for (int round = 0; round < 40; ++round) {
      s.display->flush();
      if (s.loop->wait(round < 3 ? 30 : 5, sink) == 0 && round >= 3) break;
    }
    s.display->flush();
  }
  std::string screen_bytes(const Rect& area) {
    auto shot = s.display->read_screen(area);
    if (!shot) return {};
    std::string bytes;
    for (int32_t y = 0; y < int32_t(area.height()); ++y)
      for (int32_t x = 0; x < int32_t(area.width()); ++x) {
        const platform::Rgb c = shot->decode(shot->pixel({x, y}));
        bytes += char(c.r), bytes += char(c.g), bytes += char(c.b);
      }
    return bytes;
  }
  std::string xprop(WindowId w, const char* property) {
    std::ostringstream id;
    id << "0x" << std::hex << w;
    return test::run_output({"xprop", "-display", xvfb_->display(), "-id", id.str(), property});
  }
  void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    test::run_output(argv);
    unsetenv("DISPLAY");
  }

  static constexpr int32_t kTask = 1;
  inline static test::Xvfb* xvfb_ = nullptr;
  ScreenState& s = screen_state();
};

// W lies partly under V; V closes: W has one paint, its uncovered part is
// drawn from its tree again, and nothing outside it changes.
TEST_P(WindowBehaviour, ClosingACoveringWindowRedrawsTheUncoveredPartFromTheTree) {
  CountingSink sink;
  const Rect wr = Rect::from_xywh(100, 100, 200, 150);
  const WindowId w = form(wr);
  ASSERT_NE(w, 0u);
  settle(sink);
  const std::string alone = screen_bytes(wr);
  const Rect outside = Rect::from_xywh(320, 300, 40, 40);
  const std::string desktop = screen_bytes(outside);
  ASSERT_FALSE(alone.empty());

  const Rect vr = Rect::from_xywh(200, 150, 160, 160);
  const WindowId v = s.display->create_window(vr, platform::WindowKind::Normal);
  s.display->show(v, platform::ShowCommand::ShowNoActivate);
  settle(sink);
  // What lay under V is gone from W's store: only a repaint brings it back.
  platform::Canvas* c = s.display->client_canvas(w);
  c->fill_rect(Rect::from_xywh(100, 50, 100, 100), platform::Rgb{255, 0, 255});
  sink.paints.clear();
  s.display->destroy_window(v);
  settle(sink);
  EXPECT_EQ(sink.paints[w], 1);
  const std::string after = screen_bytes(wr);
  size_t diff = 0;
  while (diff < after.size() && after[diff] == alone[diff]) ++diff;
  EXPECT_TRUE(after == alone) << "W differs from W drawn alone at pixel " << diff / 3 << ": "
                              << int(uint8_t(alone[diff])) << "," << int(uint8_t(alone[diff + 1])) << ","
                              << int(uint8_t(alone[diff + 2])) << " then " << int(uint8_t(after[diff])) << ","
                              << int(uint8_t(after[diff + 1])) << "," << int(uint8_t(after[diff + 2]));
  EXPECT_TRUE(screen_bytes(outside) == desktop);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowBehaviour, ::testing::Values(Screen::Memory, Screen::X11),
                         [](const auto& info) { return info.param == Screen::X11 ? "X11" : "Memory"; });

}  // namespace
}  // namespace qe
