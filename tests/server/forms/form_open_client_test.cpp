// Command 13 from a real client: a server program in a child process, on the
// display in memory and on an Xvfb of the test's own, asked by a probe command
// for its window records and for pixels of the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
#include "tests/support/xvfb.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 111;
enum ProbeQuestion : int32_t {
  kRecordCount = 0,    // window records of window arg[1] (0 or 1)
  kPlatformWindow,     // 1 when the display knows window arg[1]
  kPixel,              // the screen's packed RGB at client point (arg[2], arg[3]) of window arg[1]
  kSetEventMode,       // event mode of tree arg[1] of the current resource := arg[2]
  kSetAttr,            // attr of tree arg[1] |= arg[2]
  kStackSize,
  kFormError,          // the error word command 13 left last
  kSetColour,          // colour byte of tree arg[1] := arg[2]
  kSetSize,            // tree arg[1] becomes arg[2] x arg[3] at (100, 100), its design size too
  kShownPixel,         // as kPixel, but what the screen shows now, nothing presented first
};

// The screen's packed RGB at client point (x, y) of a window as it is, with
// whatever was drawn and not yet presented left where it is.
int32_t shown_pixel(int32_t window, int32_t x, int32_t y) {
  qe::ScreenState& s = qe::screen_state();
  const auto client = s.display ? s.display->client_rect(qe::platform::WindowId(window)) : std::nullopt;
  if (!client) return -1;
  auto shot = s.display->read_screen(qe::platform::Rect::from_xywh(client->left + x, client->top + y, 1, 1));
  if (!shot) return -1;
  const qe::platform::Rgb c = shot->decode(shot->pixel({0, 0}));
  return c.r << 16 | c.g << 8 | c.b;
}

// The error word command 13 left last.
int32_t last_form_error = -1;

int32_t probe(qe::Call& call) {
  using namespace qe;
  ScreenState& s = screen_state();
  switch (call.arg[0]) {
    case kRecordCount: {
      int32_t n = 0;
      for (const window_rec& w : window_stack()) n += w.window == call.arg[1];
      return n;
    }
    case kPlatformWindow:
      return s.display && s.display->client_rect(platform::WindowId(call.arg[1])) ? 1 : 0;
    case kPixel:
      return qe::test::window_pixel(int32_t(call.arg[1]), int32_t(call.arg[2]), int32_t(call.arg[3]));
    case kShownPixel:
      return shown_pixel(int32_t(call.arg[1]), int32_t(call.arg[2]), int32_t(call.arg[3]));
    case kSetEventMode:
    case kSetAttr: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      if (call.arg[0] == kSetEventMode) head->event_mode = uint8_t(call.arg[2]);
      else head->attr |= uint32_t(call.arg[2]);
      return 0;
    }
    case kStackSize:
      return int32_t(window_stack().size());
    case kSetColour: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->color = uint8_t(call.arg[2]);
      return 0;
    }
    case kFormError:
      return last_form_error;
    case kSetSize: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->x = head->y = 100;
      head->width = call.arg[2], head->height = call.arg[3];
      head->design_rect[0] = head->design_rect[1] = 100;
      head->design_rect[2] = call.arg[2], head->design_rect[3] = call.arg[3];
      return 0;
    }
  }
  return -1;
}

// Command 13 as the server has it, noting the error word it leaves.
int32_t noting_form_draw(qe::Call& call) {
  const int32_t r = qe::handlers::form_draw(call);
  last_form_error = qe::error_word;
  return r;
}

void build_fixture() {
  qe::set_command_handler(kProbe, probe);
  qe::set_command_handler(13, noting_form_draw);
}

QE_CHILD(form_open_server) {
  run_fixture_server(build_fixture);
  return 0;
}

// The display the server opens: "" for the one in memory, "xvfb" for an Xvfb.
class FormOpenClient : public ::testing::TestWithParam<std::string>, protected FixtureSession {
 protected:
  void SetUp() override {
    if (GetParam() == "xvfb") {
      xvfb_ = std::make_unique<Xvfb>();
      if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
      setenv("DISPLAY", xvfb_->display().c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
    ASSERT_TRUE(start_session("foc", "form_open_server", "formclient"));
    for (int k = 0; k < 200 && ask(kStackSize) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("formtest"), 0);
    errors().clear();
  }
  void TearDown() override {
    stop_session();
    unsetenv("DISPLAY");
  }

  static int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
  }
  // A window tree of w x h at (100, 100) with one text; its number.
  static int32_t window_tree(int32_t w, int32_t h) {
    const int32_t t = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    EXPECT_GE(t, 0);
    EXPECT_EQ(ask(kSetSize, t, w, h), 0);
    return t;
  }
  // Command 13 answers 0 on failure: the server tells its error word.
  static int32_t error_seen() { return ask(kFormError); }

  std::unique_ptr<Xvfb> xvfb_;
};

TEST_P(FormOpenClient, AWindowOpensOnceAndShowsItsBackground) {
  const int32_t tree = window_tree(120, 80);
  const int window = qe_form_draw(tree);
  ASSERT_GT(window, 0) << std::hex << error_seen();
  EXPECT_EQ(ask(kRecordCount, window), 1);
  EXPECT_EQ(ask(kPlatformWindow, window), 1);
  const int32_t centre = ask(kPixel, window, 60, 40);
  EXPECT_GE(centre, 0);
  EXPECT_EQ(ask(kPixel, window, 30, 20), centre);  // one background colour

  // Shown already: refused, nothing new.
  const int32_t stack = ask(kStackSize);
  // The server answers 0 with the error word; the client sees -1.
  EXPECT_EQ(qe_form_draw(tree), -1);
  EXPECT_EQ(error_seen(), 0x05030D0F);
  EXPECT_EQ(ask(kStackSize), stack);

  // Event mode 3 may be opened again.
  ASSERT_EQ(ask(kSetEventMode, tree, 3), 0);
  EXPECT_GT(qe_form_draw(tree), 0);
  EXPECT_EQ(ask(kStackSize), stack + 1);

  EXPECT_EQ(qe_form_draw(-1), -1);
  EXPECT_EQ(error_seen(), 0x0500FC05);
}

// A window with attribute 0x800 has no platform frame: the server paints it
// up to its outer edge (the frame in the window's colour, as its frame style
// draws it) and the platform window is the outer rectangle.
TEST_P(FormOpenClient, AServerFramedWindowIsPaintedToItsOuterEdge) {
  const int32_t tree = window_tree(160, 100);
  ASSERT_EQ(ask(kSetAttr, tree, 0x800), 0);
  ASSERT_EQ(ask(kSetColour, tree, 4), 0);
  const int window = qe_form_draw(tree);
  ASSERT_GT(window, 0) << std::hex << error_seen();
  const int32_t inside = ask(kPixel, window, 80, 60);
  EXPECT_GE(inside, 0);
  EXPECT_NE(inside, 0xbfbfbf);  // not the design's window colour: the object's own
  for (int32_t x : {0, 1, 2}) EXPECT_EQ(ask(kPixel, window, x, 50), inside) << x;
  EXPECT_EQ(ask(kPixel, window, 80, 0), inside);
}

// Command 5: a tree that is loaded but not open answers -1; an open window is
// redrawn in place (0) and shows what its tree says now.
TEST_P(FormOpenClient, DifferenceDrawingRedrawsAnOpenWindowInPlace) {
  const int32_t tree = window_tree(160, 100);
  ASSERT_EQ(ask(kSetAttr, tree, 0x800), 0);
  EXPECT_EQ(qe_diff_draw(tree), -1);
  const int window = qe_form_draw(tree);
  ASSERT_GT(window, 0) << std::hex << error_seen();
  const int32_t stack = ask(kStackSize);
  const int32_t before = ask(kPixel, window, 80, 60);
  ASSERT_EQ(ask(kSetColour, tree, 4), 0);
  EXPECT_EQ(ask(kPixel, window, 80, 60), before);  // not drawn yet
  EXPECT_EQ(qe_diff_draw(tree), 0);
  const int32_t after = ask(kPixel, window, 80, 60);
  EXPECT_GE(after, 0);
  EXPECT_NE(after, before);
  EXPECT_EQ(ask(kStackSize), stack);  // nothing opened
  EXPECT_EQ(qe_diff_draw(-1), 0);     // the topmost window of the resource
}

// The answer of a drawing call comes once the window is on the screen: the
// call right after it sees the new picture without anything presenting it
// first. A busy client's calls are served back to back, so each of several
// redraws is looked at.
struct DrawingCall {
  const char* name;
  // Draws the tree's window anew; the window that shows it, or -1.
  int (*draw)(int32_t tree, int window);
};

const DrawingCall kDrawingCalls[] = {
    {"qe_diff_draw", [](int32_t tree, int window) { return qe_diff_draw(tree) == 0 ? window : -1; }},
    {"qe_form_draw after closing", [](int32_t tree, int window) {
       return qe_form_redraw(window) >= 0 ? qe_form_draw(tree) : -1;
     }},
};

TEST_P(FormOpenClient, DrawingCallsAnswerOnceTheScreenShowsTheWindow) {
  const int32_t tree = window_tree(160, 100);
  ASSERT_EQ(ask(kSetAttr, tree, 0x800), 0);
  int window = qe_form_draw(tree);
  ASSERT_GT(window, 0) << std::hex << error_seen();
  for (const DrawingCall& call : kDrawingCalls) {
    for (int32_t colour : {4, 2, 4, 2, 4, 2}) {
      SCOPED_TRACE(std::string(call.name) + " to colour " + std::to_string(colour));
      ASSERT_EQ(ask(kSetColour, tree, colour), 0);
      window = call.draw(tree, window);
      ASSERT_GT(window, 0) << std::hex << error_seen();
      const int32_t shown = ask(kShownPixel, window, 80, 60);
      EXPECT_EQ(shown, ask(kPixel, window, 80, 60));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, FormOpenClient, ::testing::Values("memory", "xvfb"));

}  // namespace
