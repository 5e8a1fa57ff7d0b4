// New objects placed by the window editor: the sizes a click gives each
// type, the minimum sizes, and placing through the canvas callback on a real
// server's resource.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "editors/treeed/treeed_canvas.h"
#include "editors/treeed/treeed_place.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "tests/support/child.h"

using namespace qe::test;
using namespace qe::treeed;

namespace {

constexpr int kWindowRecord = 13;

// A click at (37, -45) in a 400 x 300 window with grid 8 (margin 8): the
// start values are 200 x 96, and the click is the upper left corner.
TEST(TreeEdPlace, AClickGivesEachTypeItsDefaultSize) {
  struct Case {
    int type, options;
    bool on_object;
    Box want;
  } cases[] = {
      {0, 0, false, {40, -144, 200, 96}},     // a box takes the start values
      {1, 0, false, {40, -72, 120, 24}},      // texts and buttons
      {9, 0, false, {40, -72, 96, 24}},       // cancel: g(100) is 96
      {10, 0, false, {40, -88, 120, 40}},     // a button with an icon is 40 high
      {20, 0, false, {40, -80, 32, 32}},      // icons are 32 x 32 whatever the grid
      {22, 0, false, {40, -72, 24, 24}},
      {23, 0, false, {40, -49, 200, 1}},      // lines are one pixel thick
      {25, 0, false, {40, -144, 1, 96}},
      {26, 0, false, {40, -72, 120, 24}},     // a slider lies down ...
      {26, 0x100, false, {40, -168, 24, 120}},  // ... or stands
      {26, 0x400, false, {40, -168, 24, 120}},
      {36, 0, false, {40, -72, 48, 24}},
      {35, 0, false, {8, -256, 384, 248}},    // a register fills the window
      {35, 0, true, {40, -144, 200, 96}},     // unless placed on an object
      {99, 0, false, {40, -72, 24, 24}},      // unknown types as type 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " options " << c.options);
    Box b = default_size(c.type, c.options, 37, -45, 400, 300, 8, c.on_object);
    EXPECT_EQ(b.x, c.want.x);
    EXPECT_EQ(b.y, c.want.y);
    EXPECT_EQ(b.width, c.want.width);
    EXPECT_EQ(b.height, c.want.height);
  }
}

TEST(TreeEdPlace, TheStartValuesStayInsideTheWindow) {
  // Near the right and lower edges the box shrinks to keep the margin.
  Box b = default_size(0, 0, 300, -250, 400, 300, 8, false);
  EXPECT_EQ(b.width, 400 - 8 - 296);
  EXPECT_EQ(b.height, 300 - 248 - 8);
  EXPECT_EQ(b.y + b.height, -248);
}

TEST(TreeEdPlace, MinimumSizesRaiseAndKeepTheUpperEdge) {
  struct Case {
    int type;
    Box in, want;
  } cases[] = {
      {6, {0, -10, 10, 10}, {0, -32, 48, 32}},    // a list: snap(50) x snap(32) with grid 8
      {20, {0, -10, 10, 10}, {0, -32, 32, 32}},
      {23, {0, -10, 2, 1}, {0, -10, 8, 1}},       // a line keeps its thickness
      {25, {0, -10, 1, 2}, {0, -16, 1, 8}},
      {35, {0, -10, 10, 10}, {0, -24, 32, 24}},
      {1, {0, -10, 2, 2}, {0, -16, 8, 8}},
      {1, {0, -10, 60, 40}, {0, -10, 60, 40}},    // large enough: untouched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Box b = c.in;
    apply_minimum_size(c.type, b, 8);
    EXPECT_EQ(b.x, c.want.x);
    EXPECT_EQ(b.y, c.want.y);
    EXPECT_EQ(b.width, c.want.width);
    EXPECT_EQ(b.height, c.want.height);
  }
}

// The band of the placing modes as the callback gets it: the work area
// (-20) or the object, position and size.
Qe_event rectangle(int object, int x, int y, int w, int h) {
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = object;
  ev.cursor_x1 = x, ev.cursor_y1 = y, ev.cursor_x2 = w, ev.cursor_y2 = h;
  return ev;
}

int count_objects(int tree) { return static_cast<int>(objects_of(tree).size()); }

// The newest object of the tree.
qe::Object newest(int tree) {
  auto all = objects_of(tree);
  qe::Object last{};
  for (const qe::Object& o : all)
    if (o.typ != kWindowRecord) last = o;
  return last;
}

// Exit codes name the step that went wrong; 0 when all held.
QE_CHILD(place_client) {
  static char name[] = "place_client";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  Editor& ed = editor();
  ed.opt.no_exchange = true;
  ed.grid = 8;
  ed.work = qe_rs_creatA("edited");
  ed.tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  qe::Object w{};
  if (ed.work < 0 || ed.tree < 0 || qe_get_obj_desc(ed.tree, -1, &w) < 0) return 41;
  w.width = 400, w.height = 300;
  qe_set_obj_desc(ed.tree, -1, &w);
  const int start = count_objects(ed.tree);

  // A placing request for a line, then a click: a line one pixel thick.
  ed.placing = 23;
  Qe_event click = rectangle(-20, 37, -45, 0, 0);
  treeed_canvas_callback(&click, -48, nullptr, 0);
  qe::Object line = newest(ed.tree);
  if (line.typ != 23) return 42;
  if (line.x != 40 || line.y != -48 || line.width != 200 || line.height != 1) return 43;
  // Placed marked, in the default font.
  if (!(line.stat & 0x10) || line.font_type != 248) return 44;
  if (ed.placing != -1 || !ed.changed || undo_depth() != 1) return 45;

  // Another event while placing is taken without effect.
  ed.placing = 3;
  Qe_event other = rectangle(line.name, 0, -40, 50, 20);
  treeed_canvas_callback(&other, -47, nullptr, 0);
  if (count_objects(ed.tree) != start + 1 || undo_depth() != 1) return 46;

  // Request 0 drags a group box, snapped, with its text.
  ed.placing = 0;
  Qe_event drag = rectangle(-20, 17, -130, 121, 83);
  treeed_canvas_callback(&drag, -48, nullptr, 0);
  qe::Object group = newest(ed.tree);
  if (group.typ != 24 || group.x != 16 || group.y != -128 || group.width != 120 || group.height != 80) return 47;
  if (group.design != 0xB0 || group.ext_data[7] != 1) return 48;
  char text[64] = {};
  qe_get_textA(ed.tree, group.name, text, 0);
  if (std::string(text) != "Text") return 49;

  // An edit field dragged leftwards starts empty with its template.
  ed.placing = 3;
  Qe_event left = rectangle(-20, 200, -40, -80, 24);
  treeed_canvas_callback(&left, -48, nullptr, 0);
  qe::Object field = newest(ed.tree);
  if (field.typ != 3 || field.x != 120 || field.width != 80) return 50;

  // Each placement is one undo step.
  undo_last_change();
  undo_last_change();
  undo_last_change();
  if (count_objects(ed.tree) != start) return 51;
  qe_deinit_appl();
  return 0;
}

TEST(TreeEdPlace, PlacingRequestsInsertObjectsOnTheCanvas) {
  const std::string display = "treeedplace" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", "", 1);
  pid_t child = spawn_child("place_client");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

}  // namespace
