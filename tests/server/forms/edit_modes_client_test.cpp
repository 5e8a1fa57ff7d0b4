// Editing modes with a real client: a server program in a child process on
// an Xvfb of the test's own, its form pressed on through xdotool (XTEST);
// the client reads the events and asks the server for the marks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display.h"
#include "server/core/command_table.h"
#include "server/core/main_loop.h"
#include "server/core/poll_input.h"
#include "server/core/server.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
#include "tests/server/server_support.h"
#include "tests/support/xvfb.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

enum ProbeQuestion : int32_t {
  kSetUp = 0,    // tree arg[1]: 300 x 200 at (100, 100), structur 0, editing mode arg[2]
  kPlace,        // object arg[2] of tree arg[1] at window point (arg[3], -60), 60 x 30; y -140 when arg[3] < 0
  kMarked,       // 1 when object arg[2] of tree arg[1] is marked
  kMark,         // marks object arg[2] of tree arg[1]
  kClientLeft,   // the screen position of window arg[1]'s client area
  kClientTop,
  kStackSize,
};

int32_t probe(qe::Call& call) {
  using namespace qe;
  obj_rec* o = call.arg[0] >= kPlace && call.arg[0] <= kMark ? find_obj(call.arg[1], call.arg[2]) : nullptr;
  switch (call.arg[0]) {
    case kSetUp: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      place_form_head(head, 300, 200);
      head->structur = 0;
      head->event_mode = uint8_t(call.arg[2]);
      return 0;
    }
    case kPlace:
      if (!o) return -1;
      o->x = o->design_rect[0] = std::abs(call.arg[3]);
      o->y = o->design_rect[1] = call.arg[3] < 0 ? -140 : -60;
      o->width = o->design_rect[2] = 60;
      o->height = o->design_rect[3] = 30;
      o->handle |= 0x9;
      return 0;
    case kMarked: return o ? (o->stat & 0x10) != 0 : -1;
    case kMark:
      if (!o) return -1;
      o->stat |= 0x10;
      return 0;
    case kClientLeft:
    case kClientTop: return qe::test::client_corner(call.arg[1], call.arg[0] == kClientLeft);
    case kStackSize: return int32_t(window_stack().size());
  }
  return -1;
}

QE_CHILD(edit_modes_server) { qe::test::run_probe_server(probe); }

// Objects of the form: A and B side by side, C below A.
constexpr int32_t kA = 1, kB = 2, kC = 3;

class EditModesClient : public qe::test::XProbeClient {
 protected:
  void SetUp() override {
    start("emc", "edit_modes_server", "editclient", "edittest", kStackSize);
    if (IsSkipped() || HasFatalFailure()) return;
  }
  // The form in editing mode `mode`: A at (10, -60), B at (100, -60), C at
  // (10, -140), each 60 x 30. Object numbers are unique in the resource:
  // each form's count from a base of its own.
  void form(int32_t mode) {
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(ask(kSetUp, tree_, mode), 0);
    base_ += 10;
    const int32_t at[] = {10, 100, -10};
    for (int32_t n : {kA, kB, kC}) {
      ASSERT_EQ(qe_obj_insert(tree_, 2, 0, base_ + n, 0, -1, -1), base_ + n);
      ASSERT_EQ(ask(kPlace, tree_, base_ + n, at[n - 1]), 0);
    }
    window_ = qe_form_draw(tree_);
    ASSERT_GT(window_, 0);
    left_ = ask(kClientLeft, window_), top_ = ask(kClientTop, window_);
    ASSERT_GE(left_, 0);
    (void)events_for(300);
  }
  // xdotool steps with the pointer at window point (x, y) first (y counted
  // down from the client area's top).
  void pointer(int32_t x, int32_t y, const std::vector<std::string>& then) {
    std::vector<std::string> argv = {"xdotool", "mousemove", std::to_string(left_ + x), std::to_string(top_ + y)};
    for (const std::string& a : then) argv.push_back(a);
    run_output(argv);
  }
  // A left-button drag from (x0, y0) to (x1, y1), in small steps.
  void drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::vector<std::string> steps = {"mousedown", "1", "sleep", "0.2"};
    for (int k = 1; k <= 4; ++k) {
      steps.insert(steps.end(), {"mousemove", std::to_string(left_ + x0 + (x1 - x0) * k / 4),
                                 std::to_string(top_ + y0 + (y1 - y0) * k / 4), "sleep", "0.1"});
    }
    steps.insert(steps.end(), {"sleep", "0.2", "mouseup", "1"});
    pointer(x0, y0, steps);
  }
  // The events that arrive within `ms`, or until one with code `until`.
  static std::vector<Qe_event> events_for(int ms, int32_t until = 0) {
    std::vector<Qe_event> out;
    for (int k = 0; k < ms / 10; ++k) {
      Qe_event e{};
      while (qe_read_event(&e) != -1) {
        out.push_back(e);
        if (until != 0 && e.object == until) return out;
      }
      usleep(10000);
    }
    return out;
  }
  static const Qe_event* find(const std::vector<Qe_event>& events, int32_t code) {
    for (const Qe_event& e : events)
      if (e.object == code) return &e;
    return nullptr;
  }
  bool marked(int32_t n) { return ask(kMarked, tree_, base_ + n) == 1; }
  void mark(int32_t n) { ASSERT_EQ(ask(kMark, tree_, base_ + n), 0); }

  int32_t tree_ = -1, window_ = 0, left_ = 0, top_ = 0;
  int32_t base_ = 0;
};

TEST_F(EditModesClient, ModeOneClicksAndBands) {
  form(1);
  // A press on empty space released in place: the work area.
  pointer(250, 170, {"click", "1"});
  EXPECT_NE(find(events_for(10000, -20), -20), nullptr);
  // A band from above A's upper left to below its lower right marks A only.
  drag(5, 25, 80, 65);
  for (int k = 0; k < 1000 && !marked(kA); ++k) usleep(10000);
  EXPECT_TRUE(marked(kA));
  EXPECT_FALSE(marked(kB));
  EXPECT_FALSE(marked(kC));
}

// The server answers no request while a band runs; one that waits meanwhile
// must not keep the band from seeing the release (it then ran into its 10 s
// limit and marked nothing).
TEST_F(EditModesClient, ABandEndsWhileARequestWaits) {
  form(1);
  const auto at = [&](int32_t x, int32_t y) {
    return "mousemove," + std::to_string(left_ + x) + "," + std::to_string(top_ + y);
  };
  const pid_t script = spawn_child("pointer_script", {at(5, 25), "mousedown,1", "sleep:300", at(30, 40), "sleep:150",
                                                      at(55, 55), "sleep:150", at(80, 65), "sleep:400", "mouseup,1"});
  ASSERT_GT(script, 0);
  usleep(600000);  // the band runs: this request waits for its end
  const uint32_t asked = qe_get_ticks();
  (void)marked(kA);
  EXPECT_LT(qe_get_ticks() - asked, 5000u);
  EXPECT_EQ(exit_code(wait_child(script, 5000)), 0);
  for (int k = 0; k < 300 && !marked(kA); ++k) usleep(10000);
  EXPECT_TRUE(marked(kA));
}

TEST_F(EditModesClient, ADragWithinTheWindowIsAskedForWithOldAndNewGeometry) {
  form(1);
  drag(30, 45, 60, 35);  // right 30, up 10
  const auto events = events_for(10000, -47);
  const Qe_event* e = find(events, -47);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->cursor_x1, (10 << 16) | 40) << "old x above, new x below";
  EXPECT_EQ(e->cursor_y1, int32_t((uint32_t(uint16_t(-60)) << 16) | uint16_t(-50)));
  EXPECT_EQ(e->cursor_x2, (60 << 16) | 60);
  EXPECT_EQ(e->source_pos, base_ + kA) << "value f: the object";
}

TEST_F(EditModesClient, CtrlUnmarksAndAPlainPressClearsTheOthers) {
  form(1);
  mark(kA);
  pointer(30, 45, {"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
  (void)events_for(10000, base_ + kA);
  EXPECT_FALSE(marked(kA));
  // A plain press on the unmarked A clears B and leaves A unmarked.
  mark(kB);
  pointer(30, 45, {"click", "1"});
  (void)events_for(10000, base_ + kA);
  EXPECT_FALSE(marked(kB));
  EXPECT_FALSE(marked(kA));
}

TEST_F(EditModesClient, ModesFourAndFiveAskForTheBandsRectangle) {
  for (int32_t mode : {4, 5}) {
    SCOPED_TRACE(mode);
    form(mode);
    drag(20, 20, 120, 90);
    const auto events = events_for(10000, -48);
    const Qe_event* e = find(events, -48);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->cursor_x1, 20, 1);
    EXPECT_NEAR(e->cursor_y1, -90, 1) << "the band's lower edge";
    EXPECT_NEAR(e->cursor_x2, 100, 1);
    EXPECT_NEAR(e->cursor_y2, 70, 1);
    EXPECT_FALSE(marked(kA)) << "nothing marked";
    EXPECT_EQ(qe_form_redraw(window_), 0);
  }
}

}  // namespace
