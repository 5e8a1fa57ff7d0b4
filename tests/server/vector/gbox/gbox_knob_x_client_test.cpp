// A client's graphic box on an Xvfb of the test's own: the knob of a slider
// element is dragged through XTEST (xdotool) and the client reads the value
// events the server sends while the drag goes on. The server runs in a child
// process and builds the picture through a probe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/main_loop.h"
#include "server/core/poll_input.h"
#include "server/core/pointer_input.h"
#include "server/core/server.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/win32/display_open.h"
#include "tests/library/vectors/vector_fixtures.h"
#include "tests/server/x_probe_client.h"
#include "tests/support/poll.h"
// The client's API after the server's headers.
#include "library/events/events.h"
#include "library/objects/objects.h"

using namespace qe::test;

namespace {

// Element kinds (the element list header's helpers clash with the event header's).
constexpr int kVPos = 0, kVRect = 2, kVName = 37, kVAnimationReference = 38, kVAnimateMode = 45;
constexpr int32_t kBox = 5;
constexpr int32_t kGboxType = 21;
constexpr int32_t kBoxW = 200, kBoxH = 60;
enum ProbeQuestion : int32_t {
  kReady = 0,
  kSetUp,     // tree arg[1]: the form and its box with the slider "level" over picture x 0..100, values 0..arg[2]
  kScreenX,   // the X screen point of picture x arg[2] in tree arg[1]'s box
  kScreenY,   // ... of picture y arg[2] (counted up from the box's bottom)
  kValue,     // of "level"
  kButtons,   // the buttons the server holds down
};

int32_t halves(int32_t high, int32_t low) { return int32_t(uint32_t(high) << 16 | (uint32_t(low) & 0xffff)); }

vector_element el(int code, uint8_t p1, uint8_t p3, int32_t v1, int32_t v2) {
  return {uint8_t(code), p1, 0, p3, v1, v2};
}

bool set_up(int32_t tree, int32_t last) {
  using namespace qe;
  obj_rec* head = find_obj(tree, -1);
  obj_rec* o = find_obj(tree, kBox);
  gbox_rec* box = o ? gbox_of_object(o) : nullptr;
  if (!head || !box) return false;
  place_form_head(head, 260, 120);
  o->x = 20, o->y = -(20 + kBoxH), o->width = kBoxW, o->height = kBoxH;
  o->handle = 0x9;  // selectable, reports
  o->color = 7;
  // Positions 0..100 along picture x 0..100 give the values 0..last.
  const std::vector<vector_element> figures = {
      el(kVAnimationReference, 0, 7, halves(0, 100), 0),
      payload_element(kVName, "level", 6, halves(0, 100)),
      el(kVAnimateMode, 3, 0, halves(0, last), halves(0, 0)),
      el(kVPos, 0, 0, 20, 20),
      el(kVRect, 3, 0, 30, 30)};
  box->vector_object = make_object({figures});
  const int32_t view[9] = {kViewAnisotrop, 0, 0, kBoxW, kBoxH, 0, 0, kBoxW, kBoxH};
  std::copy_n(view, 9, box->stored);
  return true;
}

int32_t screen_point(int32_t tree, bool x_axis, int32_t at) {
  using namespace qe;
  obj_rec* o = find_obj(tree, kBox);
  area_rec a;
  if (!o || calc_obj_work_area(o, &a, -1, -1) < 0) return -1;
  const QeRect& w = a.rect[kAreaClient];
  return x_axis ? w.x + at : screen_state().height_1 - (w.y + at);
}

int32_t g_tree = -1;

int32_t level_value() {
  using namespace qe;
  obj_rec* o = find_obj(g_tree, kBox);
  gbox_rec* box = o ? gbox_of_object(o) : nullptr;
  const int32_t at = box ? gbox_find_name(box, "level") : -1;
  return at >= 0 ? box->entries[at].s.value : -1;
}

int32_t probe(qe::Call& call) {
  const auto a = [&](int i) { return int32_t(call.arg[i]); };
  switch (a(0)) {
    case kReady: return 0;
    case kSetUp:
      g_tree = a(1);
      return set_up(a(1), a(2)) ? 0 : -1;
    case kScreenX:
    case kScreenY: return screen_point(a(1), a(0) == kScreenX, a(2));
    case kValue: return level_value();
    case kButtons: return int32_t(qe::pointer_button_word() & 7);
  }
  return -1;
}

// The server itself, not the pressing doubles: the box's own procedure runs.
QE_CHILD(gbox_knob_x_server) {
  qe::main_loop_hooks().poll_input = [] {
    static bool installed = false;
    if (!installed) {
      installed = true;
      qe::set_command_handler(kProbeCommand, probe);
    }
    return qe::poll_input_step();
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo";
  static char* args[] = {name, noinfo, nullptr};
  qe::server_main(2, args);
}

class GboxKnobX : public XProbeClient {
 protected:
  void SetUp() override { show(10); }
  void show(int32_t last) {
    start("gkx", "gbox_knob_x_server", "gboxknobx", "gboxknobx", kReady);
    if (IsSkipped() || HasFatalFailure()) return;
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, kGboxType, 0, kBox, 0, -1, -1), kBox);
    ASSERT_EQ(ask(kSetUp, tree_, last), 0);
    ASSERT_GT(qe_form_draw(tree_), 0);
    y_ = std::to_string(ask(kScreenY, tree_, 25));
    ASSERT_GE(ask(kScreenX, tree_, 0), 0);
    (void)drain(300);
  }
  void TearDown() override {
    // A drag the server holds serves no client: a failed case lets the button go.
    if (xvfb_ && xvfb_->ok()) (void)run_output({"xdotool", "mouseup", "1"});
    XProbeClient::TearDown();
  }
  std::string x(int32_t picture_x) { return std::to_string(ask(kScreenX, tree_, picture_x)); }
  // Reads events until one of the box reports `value` (30 s at most); all of the box's on the way.
  bool until_value(int32_t value) {
    return poll_for([&] {
      Qe_event e;
      bool found = false;
      while (qe_read_event(&e) != -1)
        if (e.object == kBox) {
          seen_.push_back(e);
          found = found || e.source_pos == value;
        }
      return found;
    });
  }

  int32_t tree_ = -1;
  std::string y_;
  std::vector<Qe_event> seen_;
};

TEST_F(GboxKnobX, DraggingTheKnobReportsEachNewValueAndStopsAtTheMaximum) {
  // The screen points are asked before the press: a held drag serves no client.
  const std::string x0 = x(0), x30 = x(30), x60 = x(60), past = x(160);
  run_output({"xdotool", "mousemove", x0, y_, "mousedown", "1"});
  run_output({"xdotool", "mousemove", x30, y_});
  ASSERT_TRUE(until_value(3)) << "a report while the button is still held";
  run_output({"xdotool", "mousemove", x60, y_});
  ASSERT_TRUE(until_value(6));
  run_output({"xdotool", "mousemove", past, y_});
  ASSERT_TRUE(until_value(10)) << "past the end the knob stays at the maximum";
  run_output({"xdotool", "mouseup", "1"});
  ASSERT_TRUE(poll_for([] { return ask(kButtons) == 0; }));
  for (const Qe_event& e : drain(300))
    if (e.object == kBox) seen_.push_back(e);
  EXPECT_EQ(ask(kValue), 10);
  ASSERT_FALSE(seen_.empty());
  for (size_t i = 0; i < seen_.size(); ++i) {
    EXPECT_EQ(seen_[i].dest_pos, 10 * seen_[i].source_pos) << "position and value agree, event " << i;
    if (i > 0) EXPECT_GT(seen_[i].source_pos, seen_[i - 1].source_pos) << "each value reported once, event " << i;
  }
  EXPECT_EQ(seen_.back().source_pos, 10);
}

// A press on the knob reports the value it jumps to; letting go in place repeats nothing.
TEST_F(GboxKnobX, APressWithoutMovingReportsNothing) {
  const std::string x50 = x(50);
  run_output({"xdotool", "mousemove", x50, y_, "mousedown", "1"});
  ASSERT_TRUE(until_value(5));
  seen_.clear();
  run_output({"xdotool", "mouseup", "1"});
  ASSERT_TRUE(poll_for([] { return ask(kButtons) == 0; }));
  for (const Qe_event& e : drain(300))
    if (e.object == kBox) seen_.push_back(e);
  EXPECT_TRUE(seen_.empty()) << "the release repeats no value";
  EXPECT_EQ(ask(kValue), 5);
}

}  // namespace
