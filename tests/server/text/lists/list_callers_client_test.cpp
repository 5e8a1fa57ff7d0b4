// What a client's form sees of its text lists through the calls that read
// them: the line and column under the pointer, the pointer shape over a
// column border in an editing mode and the end of scrolling. A server program
// in a child process on the display in memory; the pointer is injected there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "library/core/heap.h"
#include "platform/input.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/objects/area_rec.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/window_areas.h"
#include "server/text/lists/list_model.h"
#include "server/win32/display_open.h"
#include "server/win32/cursors.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kList = 3, kRows = 8;
enum ProbeQuestion : int32_t {
  kSetWindow = 0,  // tree arg[1]: 300 x 200 at (100, 300)
  kPlaceList,      // list arg[2] of tree arg[1]: at (10, -180), 200 wide, kRows whole rows
  kColumns,        // list arg[2] of tree arg[1]: columns of arg[3] & 0xffff and arg[3] >> 16 pixels
  kPointRow,       // pointer over row arg[3] & 0xff, arg[3] >> 8 widths of "x" into the text
  kPointBorder,    // pointer over the right border of the first column, first row
  kPointerThere,   // 1 once the server has read the pointer where it was put
  kEditMarked,     // the tree in editing mode 1, the list marked
  kCursor,         // the pointer shape set last
  kVPos,           // the list's first visible line
  kStaleRange,     // the list's highest first line recorded as arg[3]
  kStackSize,
};

qe::PointerPosition g_target;

// The list's work area (server coordinates) and the width of "x".
bool work_of(qe::obj_rec* o, qe::QeRect* work) {
  qe::area_rec a;
  if (!o || qe::calc_obj_work_area(o, &a, -1, -1) < 0) return false;
  *work = a.rect[qe::kAreaClient];
  return true;
}

int32_t point_at(int32_t x, int32_t y) {
  using namespace qe;
  ScreenState& s = screen_state();
  if (!s.display) return -1;
  g_target = {x, y};
  platform::Injector in(*s.display);
  return in.move({x, s.height_1 - y}) ? 0 : -1;
}

int32_t place_list(qe::obj_rec* o) {
  using namespace qe;
  o->x = 10, o->y = -180, o->width = 200, o->height = 150;
  o->attr &= ~0x100u;
  QeRect work;
  if (!work_of(o, &work)) return -1;
  // The frame keeps its size: the work area takes whole rows.
  o->height = int16_t(o->height - work.h + kRows * obj_line_height(o));
  return 0;
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  obj_rec* o = find_obj(call.arg[1], call.arg[2]);
  QeRect work{};
  switch (call.arg[0]) {
    case kSetWindow: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->x = head->design_rect[0] = 100;
      head->y = head->design_rect[1] = 300;
      head->width = head->design_rect[2] = 300;
      head->height = head->design_rect[3] = 200;
      return 0;
    }
    case kPlaceList: return o ? place_list(o) : -1;
    case kColumns: {
      list_rec* l = text_list_of(o);
      if (!l) return -1;
      checked_free(l->tabs);
      l->tabs = static_cast<int32_t*>(qe_calloc(2, sizeof(int32_t)));
      l->tabs[0] = call.arg[3] & 0xffff, l->tabs[1] = call.arg[3] >> 16;
      l->tab_count = 2;
      return 0;
    }
    case kPointRow: {
      if (!work_of(o, &work)) return -1;
      const int32_t row = call.arg[3] & 0xff, chars = call.arg[3] >> 8, lh = obj_line_height(o);
      return point_at(work.x + (1 + chars) * list_x_width(o) + 1, work.y + work.h - 1 - row * lh - lh / 2);
    }
    case kPointBorder: {
      if (!work_of(o, &work)) return -1;
      list_column* layout = list_column_layout(o, work);
      if (!layout) return -1;
      const int32_t x = work.x + layout[0].x + layout[0].width;
      checked_free(layout);
      return point_at(x, work.y + work.h - 1 - obj_line_height(o) / 2);
    }
    case kPointerThere: {
      const PointerPosition p = pointer_position();
      return p.x == g_target.x && p.y == g_target.y;
    }
    case kEditMarked: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!o || !head) return -1;
      head->event_mode = 1;
      o->stat |= 0x10;
      return 0;
    }
    case kCursor: return current_cursor();
    case kVPos: return o ? o->v_pos : -1;
    case kStaleRange:
      if (!o) return -1;
      o->v_length = call.arg[3];
      return 0;
    case kStackSize: return int32_t(window_stack().size());
  }
  return -1;
}

QE_CHILD(list_callers_server) { run_probe_server(probe); }

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return _qe_set_fkt(kProbeCommand, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
}

class ListCallers : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("lcc", "list_callers_server", "listcallers"));
    for (int k = 0; k < 500 && ask(kStackSize) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("listcallers"), 0);
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(ask(kSetWindow, tree_), 0);
    ASSERT_EQ(qe_obj_insert(tree_, 6, 0, kList, 0, -1, -1), kList);
    ASSERT_EQ(ask(kPlaceList, tree_, kList), 0);
  }
  void TearDown() override { stop_session(); }

  void lines(int32_t count, const std::u16string& line) {
    std::u16string text;
    for (int32_t i = 0; i < count; ++i) text += line + u"\n";
    ASSERT_EQ(qe_set_listW(tree_, kList, text.c_str(), -1, 0, nullptr, 0), 0);
  }
  // Puts the pointer and waits until the server has read it there.
  ::testing::AssertionResult pointer(int32_t question, int32_t where = 0) {
    if (ask(question, tree_, kList, where) != 0) return ::testing::AssertionFailure() << "no pointer";
    for (int k = 0; k < 1000; ++k) {
      if (ask(kPointerThere) == 1) return ::testing::AssertionSuccess();
      usleep(10000);
    }
    return ::testing::AssertionFailure() << "the server did not see the pointer move";
  }

  int32_t tree_ = -1;
};

TEST_F(ListCallers, TheLineAndColumnUnderThePointer) {
  lines(20, u"xxxxxx\txx");
  ASSERT_GT(qe_form_draw(tree_), 0);
  struct Case {
    const char* what;
    int32_t columns;  // widths | width << 16, 0 a plain list
    int32_t scroll, row, chars;
    int32_t result, column, line;
  };
  const Case cases[] = {
      {"first row, first character", 0, 0, 0, 0, 1, 0, 0},
      {"third row, fourth character", 0, 0, 2, 3, 1, 3, 2},
      {"scrolled by five", 0, 5, 2, 0, 1, 0, 7},
      {"a table's second column", 60 | 100 << 16, 0, 1, 10, 1, 1, 1},
  };
  for (const Case& c : cases) {
    if (c.columns) {
      ASSERT_EQ(ask(kColumns, tree_, kList, c.columns), 0);
    }
    ASSERT_EQ(ask(kStaleRange, tree_, kList, 1000), 0);
    EXPECT_EQ(qe_obj_scroll(tree_, kList, 0, c.scroll, 0), 0) << c.what;
    ASSERT_TRUE(pointer(kPointRow, c.row | c.chars << 8)) << c.what;
    int column = -7, row = -7, left = -7, middle = -7, right = -7;
    EXPECT_EQ(qe_get_obj_cursor(tree_, kList, &column, &row, &left, &middle, &right), c.result) << c.what;
    EXPECT_EQ(column, c.column) << c.what;
    EXPECT_EQ(row, c.line) << c.what;
    EXPECT_EQ(left, 0) << c.what;
  }
}

TEST_F(ListCallers, OffTheLinesTheAnswerIsZero) {
  lines(3, u"xx");
  ASSERT_GT(qe_form_draw(tree_), 0);
  ASSERT_TRUE(pointer(kPointRow, 5));  // a row below the last line
  int column = -7, row = -7;
  EXPECT_EQ(qe_get_obj_cursor(tree_, kList, &column, &row, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 0);
}

TEST_F(ListCallers, AColumnBorderOfAMarkedTableShowsTheResizeShape) {
  lines(5, u"a\tb");
  ASSERT_EQ(ask(kColumns, tree_, kList, 60 | 100 << 16), 0);
  ASSERT_GT(qe_form_draw(tree_), 0);
  ASSERT_EQ(ask(kEditMarked, tree_, kList), 0);
  struct Case {
    const char* what;
    int32_t question, where, shape;
  };
  const Case cases[] = {
      {"over the border", kPointBorder, 0, 7},
      {"inside a cell", kPointRow, 0 | 3 << 8, 5},
      {"back over the border", kPointBorder, 0, 7},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(pointer(c.question, c.where)) << c.what;
    int32_t shape = -1;
    for (int k = 0; k < 500 && (shape = ask(kCursor)) != c.shape; ++k) usleep(10000);
    EXPECT_EQ(shape, c.shape) << c.what;
  }
}

TEST_F(ListCallers, ScrollingStopsAtTheLastPage) {
  lines(30, u"x");
  ASSERT_GT(qe_form_draw(tree_), 0);
  struct Case {
    int32_t to, v_pos;
  };
  // Eight whole rows: the last page starts at line 22. The range recorded
  // before is too large: scrolling finds the list's own.
  const Case cases[] = {{100, 30 - kRows}, {3, 3}, {30 - kRows + 1, 30 - kRows}, {0, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(ask(kStaleRange, tree_, kList, 1000), 0);
    EXPECT_EQ(qe_obj_scroll(tree_, kList, 0, c.to, 0), 0) << c.to;
    EXPECT_EQ(ask(kVPos, tree_, kList), c.v_pos) << c.to;
  }
}

}  // namespace
