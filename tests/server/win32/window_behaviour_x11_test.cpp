// Windows that behave, on the display in memory and on an Xvfb of the
// test's own: repainting from the trees, frames as the manager reads them,
// size limits, interactive moves and resizes driven through XTEST with
// xdotool, and the manager's close message sent as another X client would.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "server/core/window_stack.h"
#include "server/objects/area_rec.h"
#include "server/win32/class_icons.h"
#include "server/win32/display_open.h"
#include "server/win32/window_proc.h"
#include "server/win32/window_style.h"
#include "server/win32/windows.h"
#include "server/render/server_palette.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/support/xvfb.h"
// After the object model: its enumerators share names with these macros.
#include "library/events/events.h"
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
    run_task_as(kTask);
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

// Under Xvfb only: what the manager reads and what XTEST input does.
class WindowBehaviourX11 : public WindowBehaviour {};

TEST_P(WindowBehaviourX11, WindowFlagsAsMotifHints) {
  struct Case {
    uint16_t flags;
    uint32_t attr;
    const char* fields;  // flags, functions, decorations
  } cases[] = {
      {0, 0, "0x3, 0x4, 0x0"},          // no decoration
      {0x2, 0, "0x3, 0x26, 0x1e"},      // caption, close, sizing frame
      {0x2000, 0, "0x3, 0xe, 0x2e"},    // caption, minimise, sizing frame
      {0x4, 0, "0x3, 0x16, 0x4e"},      // caption, maximise, sizing frame
      {0x10, 0, "0x3, 0x6, 0xe"},       // caption, sizing frame
      {0x2, 0x800, "0x3, 0x4, 0x0"},    // object flag 0x800: none
  };
  const WindowId w = form(Rect::from_xywh(100, 100, 200, 150));
  ASSERT_NE(w, 0u);
  obj_rec* head = find_window_by_handle(int32_t(w))->tree;
  for (const Case& c : cases) {
    head->elements = int16_t(c.flags);
    head->attr = (head->attr & ~0x800u) | c.attr;
    ASSERT_EQ(sync_window_style(w), 1);
    const std::string out = xprop(w, "_MOTIF_WM_HINTS");
    EXPECT_NE(out.find(c.fields), std::string::npos) << std::hex << c.flags << ": " << out;
  }
}

TEST_P(WindowBehaviourX11, AWindowWithoutTreeKeepsItsSizeInFixedSizeMode) {
  set_state_flag(14);  // opened with a tree: fixed-size mode
  const WindowId w = OpenWindow(100, 300, 120, 90, 0, kModeNormal, nullptr, 0);
  clear_state_flag(14);
  ASSERT_NE(w, 0u);
  const std::string hints = xprop(w, "WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("minimum size: 120 by 90"), std::string::npos) << hints << window_records().records[window_record_index(w)].opened_with_tree;
  EXPECT_NE(hints.find("maximum size: 120 by 90"), std::string::npos) << hints;
  CloseWindow(w);
}

// A press on the caption: a form whose handle has 0x200 follows the
// pointer, one without stays where it is.
TEST_P(WindowBehaviourX11, ACaptionDragMovesOnlyAFormThatAllowsIt) {
  CountingSink sink;
  for (uint32_t handle : {0u, 0x200u}) {
    const int32_t left = handle ? 500 : 100;
    const Rect home = Rect::from_xywh(left, 100, 200, 150);
    const WindowId w = form(home);
    ASSERT_NE(w, 0u);
    window_rec* rec = find_window_by_handle(int32_t(w));
    rec->tree->handle = handle;
    // The form's own caption: its top 20 rows.
    area_rec* areas = static_cast<area_rec*>(rec->area_record);
    ASSERT_TRUE(areas);
    const int32_t bottom = s.height_1 - 249;
    areas->rect[kAreaObject] = {left, bottom, 200, 150};
    areas->rect[kAreaCaption] = {left, bottom + 130, 200, 20};
    areas->rect[kAreaClient] = {left, bottom, 200, 130};
    areas->rect[kAreaClose] = {-1, -1, -1, -1};
    settle(sink);
    const std::string x0 = std::to_string(left + 50), x1 = std::to_string(left + 80), x2 = std::to_string(left + 100);
    xdotool({"mousemove", x0, "110", "mousedown", "1"});
    settle(sink);
    xdotool({"mousemove", x1, "130"});
    settle(sink);
    xdotool({"mousemove", x2, "150"});
    settle(sink);
    xdotool({"mouseup", "1"});
    settle(sink);
    const Rect now = *s.display->client_rect(w);
    if (handle) {
      EXPECT_EQ(now, Rect::from_xywh(left + 50, 140, 200, 150));
      rec = find_window_by_handle(int32_t(w));
      EXPECT_EQ(rec->x, left + 50);
      EXPECT_EQ(rec->tree->x, left + 50);
    } else {
      EXPECT_EQ(now, home);
    }
  }
}

// A user resize of a form whose handle has 0x40000: the new client
// rectangle reaches the record, the window object and the drawing record,
// and -10 with the left button's key follows when the resize ends.
TEST_P(WindowBehaviourX11, AResizeEndsWithTheNewRectangleAndASizeEvent) {
  CountingSink sink;
  const WindowId w = form(Rect::from_xywh(100, 100, 200, 150));
  ASSERT_NE(w, 0u);
  find_window_by_handle(int32_t(w))->tree->handle = 0x40000;
  settle(sink);
  task_module* m = server_area().module(kTask);
  const int32_t before = m->events.count;
  xdotool({"mousemove", "290", "240", "mousedown", "1"});
  settle(sink);
  ASSERT_TRUE(s.display->begin_interactive_resize(w, platform::Edge::BottomRight));
  xdotool({"mousemove", "320", "260"});
  settle(sink);
  xdotool({"mousemove", "350", "280"});
  settle(sink);
  xdotool({"mouseup", "1"});
  settle(sink);
  const Rect client = *s.display->client_rect(w);
  EXPECT_EQ(client, Rect::from_xywh(100, 100, 260, 190));
  const window_rec* rec = find_window_by_handle(int32_t(w));
  EXPECT_EQ(rec->w, 260);
  EXPECT_EQ(rec->h, 190);
  EXPECT_EQ(rec->tree->width, 260);
  EXPECT_EQ(rec->tree->height, 190);
  const window_dc_rec& dc = window_records().records[window_record_index(w)];
  EXPECT_EQ(dc.client_width, 260);
  EXPECT_EQ(dc.client_height, 190);
  // The last event queued is the size event with the left button's key.
  ASSERT_GT(m->events.count, before);
  const auto* fifo = reinterpret_cast<const unsigned char*>(&m->events.fifo) + QE_FIFO_HEADER_SIZE;
  const raw_event e = raw_event_load(fifo + size_t(m->events.count - 1) * sizeof(raw_event));
  EXPECT_EQ(int16_t(e.w[0] & 0xffff), -10);
  EXPECT_EQ(e.w[6], 0x8000FE);
}

// A form in a window event mode resized by the user: when the resize ends
// its task hears -10 with the tree's new x, y, width and height.
TEST_P(WindowBehaviourX11, AnEventModeResizeEndsWithASizeEventCarryingTheRectangle) {
  CountingSink sink;
  const WindowId w = form(Rect::from_xywh(100, 100, 200, 150));
  ASSERT_NE(w, 0u);
  obj_rec* tree = find_window_by_handle(int32_t(w))->tree;
  tree->event_mode = 1;
  tree->structur = 0;
  settle(sink);
  task_module* m = server_area().module(kTask);
  const int32_t before = m->events.count;
  xdotool({"mousemove", "290", "240", "mousedown", "1"});
  settle(sink);
  ASSERT_TRUE(s.display->begin_interactive_resize(w, platform::Edge::Right));
  xdotool({"mousemove", "320", "240"});
  settle(sink);
  xdotool({"mousemove", "350", "240"});
  settle(sink);
  xdotool({"mouseup", "1"});
  settle(sink);
  EXPECT_EQ(*s.display->client_rect(w), Rect::from_xywh(100, 100, 260, 150));
  ASSERT_GT(m->events.count, before);
  const auto* fifo = reinterpret_cast<const unsigned char*>(&m->events.fifo) + QE_FIFO_HEADER_SIZE;
  const raw_event e = raw_event_load(fifo + size_t(m->events.count - 1) * sizeof(raw_event));
  EXPECT_EQ(int16_t(e.w[0] & 0xffff), -10);
  // The long form: the tree's rectangle in server coordinates (its bottom
  // edge is y) as the two cursor pairs.
  EXPECT_EQ(e.w[2], QE_RAW_LONG_FORM);
  EXPECT_EQ(e.w[4], 100);
  EXPECT_EQ(e.w[5], s.height_1 + 1 - 250);
  EXPECT_EQ(e.w[8], 260);
  EXPECT_EQ(e.w[9], 150);
}

TEST_P(WindowBehaviourX11, CaptionsAndTheTitleOfALinkedTask) {
  const WindowId w = form(Rect::from_xywh(100, 100, 200, 150));
  ASSERT_NE(w, 0u);
  const std::u16string long_title(300, u'c');
  EXPECT_EQ(set_window_caption(w, long_title.c_str()), 1);
  EXPECT_NE(xprop(w, "_NET_WM_NAME").find("\"" + std::string(220, 'c') + "\""), std::string::npos);
  constexpr int32_t kLink = 2;
  task_entry* link = server_area().entry(kLink);
  link->pid = getpid();
  std::snprintf(link->display, sizeof link->display, "%s", "station");
  server_area().entry(kTask)->link_owner = kLink;
  set_window_text(w, u"Pump");
  server_area().entry(kTask)->link_owner = -1;
  EXPECT_NE(xprop(w, "_NET_WM_NAME").find("\"Pump @ station\""), std::string::npos) << xprop(w, "_NET_WM_NAME");
}

TEST_P(WindowBehaviourX11, AClassIconReachesTheManager) {
  const WindowId w = form(Rect::from_xywh(100, 100, 200, 150));
  ASSERT_NE(w, 0u);
  auto picture = platform::Surface::create(platform::PixelFormat::Argb8888, {2, 2});
  ASSERT_TRUE(picture);
  picture->set_pixel({0, 0}, picture->encode(platform::Rgb{255, 0, 0, 255}));
  const IconHandle icon = create_icon(std::move(picture));
  set_class_icon(w, icon);
  const std::string out = xprop(w, "_NET_WM_ICON");
  EXPECT_NE(out.find("Icon (2 x 2)"), std::string::npos) << out;
  set_class_icon(w, 0);
  set_class_icon(0, 0);
  EXPECT_FALSE(icon_picture(icon));
}

TEST_P(WindowBehaviourX11, TheManagersCloseMessageGivesTheTaskOneClose) {
  CountingSink sink;
  const WindowId w = form(Rect::from_xywh(100, 100, 200, 150));
  ASSERT_NE(w, 0u);
  settle(sink);
  task_module* m = server_area().module(kTask);
  const int32_t before = m->events.count;
  ASSERT_TRUE(qe::test::send_wm_close(xvfb_->display(), w));
  settle(sink);
  ASSERT_EQ(m->events.count, before + 1);
  const auto* fifo = reinterpret_cast<const unsigned char*>(&m->events.fifo) + QE_FIFO_HEADER_SIZE;
  const raw_event e = raw_event_load(fifo + size_t(before) * sizeof(raw_event));
  EXPECT_EQ(int16_t(e.w[0] & 0xffff), -8);
  EXPECT_TRUE(s.display->visible(w));  // closing is the task's decision
}

INSTANTIATE_TEST_SUITE_P(Xvfb, WindowBehaviourX11, ::testing::Values(Screen::X11));

INSTANTIATE_TEST_SUITE_P(Screens, WindowBehaviour, ::testing::Values(Screen::Memory, Screen::X11),
                         [](const auto& info) { return info.param == Screen::X11 ? "X11" : "Memory"; });

}  // namespace
}  // namespace qe
