// A client's form with a text appears through command 13, and commands 34 and
// 28 draw its objects again: a server program in a child process on the
// display in memory and on an Xvfb of the test's own, asked by a probe command
// to change records behind the client's back and for pixels of the screen.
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
#include "server/objects/object.h"
#include "server/render/server_palette.h"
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
  kPixel = 0,   // the screen's packed RGB at client point (arg[2], arg[3]) of window arg[1]
  kSetSize,     // tree arg[1] becomes arg[2] x arg[3] at (100, 100)
  kPlaceText,   // text arg[2] of tree arg[1]: at (10, -30), 60 x 20, sunken frame, colour arg[3]
  kSetType,     // object arg[2] of tree arg[1] gets type arg[3]
  kRgb,         // the packed RGB of palette colour arg[1]
  kStackSize,
};

int32_t probe(qe::Call& call) {
  using namespace qe;
  switch (call.arg[0]) {
    case kPixel:
      return qe::test::window_pixel(int32_t(call.arg[1]), int32_t(call.arg[2]), int32_t(call.arg[3]));
    case kSetSize: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      place_form_head(head, call.arg[2], call.arg[3]);
      return 0;
    }
    case kPlaceText: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      if (!o) return -1;
      o->x = 10, o->y = -30, o->width = 60, o->height = 20, o->design = 12;
      o->attr &= ~0x1000u;
      o->color = uint8_t(call.arg[3]);
      return 0;
    }
    case kSetType: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      if (!o) return -1;
      o->typ = int16_t(call.arg[3]);
      return 0;
    }
    case kRgb:
      return int32_t(palette_entry(call.arg[1]) & 0xFFFFFF);
    case kStackSize:
      return int32_t(window_stack().size());
  }
  return -1;
}

void build_fixture() { qe::set_command_handler(kProbe, probe); }

QE_CHILD(object_draw_server) {
  run_fixture_server(build_fixture);
  return 0;
}

class ObjectDrawClient : public ::testing::TestWithParam<std::string>, protected FixtureSession {
 protected:
  void SetUp() override {
    if (GetParam() == "xvfb") {
      xvfb_ = std::make_unique<Xvfb>();
      if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
      setenv("DISPLAY", xvfb_->display().c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
    ASSERT_TRUE(start_session("odc", "object_draw_server", "drawclient"));
    for (int k = 0; k < 200 && ask(kStackSize) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("drawtest"), 0);
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(ask(kSetSize, tree_, 160, 100), 0);
    ASSERT_EQ(qe_obj_insert(tree_, 1, 0, kText, 0, -1, -1), kText);
    ASSERT_EQ(ask(kPlaceText, tree_, kText, 4), 0);
  }
  void TearDown() override {
    stop_session();
    unsetenv("DISPLAY");
  }
  static int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
  }
  // Inside the text's box: its rows 10..29 from the top of the client area.
  int32_t text_pixel(int window) const { return ask(kPixel, window, 40, 20); }

  static constexpr int32_t kText = 7;
  std::unique_ptr<Xvfb> xvfb_;
  int32_t tree_ = -1;
};

TEST_P(ObjectDrawClient, TheFormShowsItsTextAndCommand34DrawsItAgain) {
  const int window = qe_form_draw(tree_);
  ASSERT_GT(window, 0);
  EXPECT_EQ(text_pixel(window), ask(kRgb, 4));
  const int32_t outside = ask(kPixel, window, 120, 70);
  EXPECT_NE(outside, ask(kRgb, 4));

  ASSERT_EQ(ask(kPlaceText, tree_, kText, 5), 0);
  EXPECT_EQ(text_pixel(window), ask(kRgb, 4));  // not drawn yet
  qe_obj_draw(tree_, kText);                     // queued: the probe after it sees the result
  EXPECT_EQ(text_pixel(window), ask(kRgb, 5));
  EXPECT_EQ(ask(kPixel, window, 120, 70), outside);

  ASSERT_EQ(ask(kPlaceText, tree_, kText, 6), 0);
  qe_obj_refresh(tree_, kText, 5, -1);  // a range without count: nothing
  EXPECT_EQ(text_pixel(window), ask(kRgb, 5));
  qe_obj_refresh(tree_, kText, -1, -1);
  EXPECT_EQ(text_pixel(window), ask(kRgb, 6));
}

TEST_P(ObjectDrawClient, SubMenusUnscrolledListsAndUnknownObjectsDrawNothing) {
  const int window = qe_form_draw(tree_);
  ASSERT_GT(window, 0);
  ASSERT_EQ(ask(kPlaceText, tree_, kText, 5), 0);
  ASSERT_EQ(ask(kSetType, tree_, kText, 16), 0);
  qe_obj_draw(tree_, kText);
  EXPECT_EQ(text_pixel(window), ask(kRgb, 4));  // the screen unchanged

  // Scrolling: a button cannot, a text list with its positions as they are
  // draws nothing.
  ASSERT_EQ(ask(kSetType, tree_, kText, 2), 0);
  errors().clear();
  EXPECT_NE(qe_obj_scroll(tree_, kText, 0, 1, 1), 0);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0].command, 135);
  EXPECT_EQ(errors()[0].error, 0x0d18be02);
  ASSERT_EQ(ask(kSetType, tree_, kText, 6), 0);
  EXPECT_EQ(qe_obj_scroll(tree_, kText, 0, -1, -1), 0);
  EXPECT_EQ(text_pixel(window), ask(kRgb, 4));

  // An unknown object draws nothing; the server goes on serving.
  qe_obj_draw(tree_, 999);
  qe_flush();
  qe_obj_refresh(tree_, 999, -1, -1);
  qe_flush();
  EXPECT_GT(ask(kStackSize), 0);
  EXPECT_EQ(text_pixel(window), ask(kRgb, 4));
}

// A queued command that fails stops its batch: the answered request sent
// with it fails too, and the error record names the queued command.
TEST_P(ObjectDrawClient, UnknownObjectsReachTheErrorCallbackWithTheirWords) {
  ASSERT_GT(qe_form_draw(tree_), 0);
  struct Case {
    int32_t command, error;
    bool flushed;
  } cases[] = {{34, 0x0d00ca01, true}, {28, 0x0d0b0401, true}, {34, 0x0d00ca01, false}, {28, 0x0d0b0401, false}};
  for (const Case& c : cases) {
    errors().clear();
    if (c.command == 34) qe_obj_draw(tree_, 999);
    else qe_obj_refresh(tree_, 999, -1, -1);
    if (c.flushed) qe_flush();
    else EXPECT_LT(ask(kStackSize), 0);  // sent with the failing one: not run
    ASSERT_EQ(errors().size(), 1u) << c.command;
    EXPECT_EQ(errors()[0].command, c.command);
    EXPECT_EQ(errors()[0].error, c.error);
    EXPECT_GT(ask(kStackSize), 0);  // the server goes on serving
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, ObjectDrawClient, ::testing::Values("memory", "xvfb"));

}  // namespace
