// A client's form with a table list appears with its rows: the lines and
// column widths sent through the library, the form opened with command 13,
// and the screen of a server program in a child process on the display in
// memory read back through a probe command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/display.h"
#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/core/window_stack.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 111;
enum ProbeQuestion : int32_t {
  kDark = 0,    // pixels darker than grey in client rectangle (arg[2..5]) of window arg[1]
  kSetSize,     // tree arg[1] becomes arg[2] x arg[3] at (100, 100)
  kPlaceList,   // list arg[2] of tree arg[1]: at (10, -170), 200 x 150, black on white
  kLineHeight,  // of object arg[2] of tree arg[1]
  kStackSize,
};

int32_t dark_pixels(int32_t window, int32_t x, int32_t y, int32_t w, int32_t h) {
  int32_t n = 0;
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i) {
      const int32_t p = window_pixel(window, i, j);
      n += p >= 0 && (p >> 16 & 0xFF) < 128 && (p >> 8 & 0xFF) < 128 && (p & 0xFF) < 128;
    }
  return n;
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  switch (call.arg[0]) {
    case kDark:
      return dark_pixels(int32_t(call.arg[1]), int32_t(call.arg[2]), int32_t(call.arg[3]), int32_t(call.arg[4]),
                         int32_t(call.arg[5]));
    case kSetSize: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      place_form_head(head, call.arg[2], call.arg[3]);
      return 0;
    }
    case kPlaceList: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      if (!o) return -1;
      o->x = 10, o->y = -170, o->width = 200, o->height = 150;
      o->color = 15, o->font_fcolor = 0, o->elements = 0, o->event_mode = 0, o->attr = 0;
      return 0;
    }
    case kLineHeight: {
      const obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      return o ? obj_line_height(o) : -1;
    }
    case kStackSize:
      return int32_t(window_stack().size());
  }
  return -1;
}

void build_fixture() { qe::set_command_handler(kProbe, probe); }

QE_CHILD(list_draw_server) {
  run_fixture_server(build_fixture);
  return 0;
}

class ListDrawClient : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("ldc", "list_draw_server", "listclient"));
    for (int k = 0; k < 200 && ask(kStackSize) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("listtest"), 0);
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(ask(kSetSize, tree_, 240, 200), 0);
    ASSERT_EQ(qe_obj_insert(tree_, 6, 0, kList, 0, -1, -1), kList);
    ASSERT_EQ(ask(kPlaceList, tree_, kList), 0);
  }
  void TearDown() override { stop_session(); }
  static int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0, int32_t e = 0) {
    return _qe_set_fkt(kProbe, 6, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c), intptr_t(d),
                       intptr_t(e));
  }
  static constexpr int32_t kList = 7;
  int32_t tree_ = -1;
};

TEST_F(ListDrawClient, ATableSentThroughTheLibraryShowsItsRows) {
  const int32_t widths[2] = {80, 80};
  qe_set_tabs(tree_, kList, 0, 2, widths);
  ASSERT_EQ(qe_set_listW(tree_, kList, u"Wm\tQp\nXk\tHb", -1, 0, nullptr, 0), 0);
  const int window = qe_form_draw(tree_);
  ASSERT_GT(window, 0);
  const int32_t lh = ask(kLineHeight, tree_, kList);
  ASSERT_GT(lh, 4);
  // The list's top edge is 20 rows below the client area's; a frame of a
  // few pixels lies inside it.
  struct Case {
    const char* what;
    int32_t x, row;
    bool ink;
  } cases[] = {
      {"first cell", 16, 0, true}, {"second cell", 96, 0, true}, {"second line", 16, 1, true},
      {"no third line", 16, 3, false}, {"no third line's second cell", 96, 3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ask(kDark, window, c.x, 24 + c.row * lh, 70, lh - 2) > 0, c.ink) << c.what;
}

}  // namespace
