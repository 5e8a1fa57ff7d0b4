// Grid snapping and the clean-up of marked objects in the window editor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>

#include "editors/treeed/treeed_marked.h"
#include "editors/treeed/treeed_state.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "tests/editors/treeed/driver_support.h"
#include "tests/support/child.h"

using namespace qe::treeed;
using qe::Object;
using namespace qe::treeed::test;

namespace {

TEST(GridSnap, RoundsToTheNearestMultiple) {
  struct Case {
    int32_t grid, v, snapped;
  } const cases[] = {
      {10, 14, 10}, {10, 15, 10}, {10, 16, 20}, {10, -15, -10}, {10, -16, -20}, {10, 0, 0},
      {1, 7, 7},    {0, 7, 7},    {-5, 7, 7},   {3, 4, 3},      {3, 5, 6},
  };
  for (const Case& c : cases) {
    editor().grid = c.grid;
    EXPECT_EQ(snap_to_grid(c.v), c.snapped) << "grid " << c.grid << " value " << c.v;
  }
}

TEST(GridSnap, ObjectsKeepALinesThickness) {
  struct Case {
    int16_t typ;
    int32_t grid;
    int result;
    Object after;
  } const cases[] = {
      {1, 10, 1, {}},   // x, y, width and height
      {23, 10, 1, {}},  // a horizontal line keeps its height
      {25, 10, 1, {}},  // a vertical line its width
      {1, 1, 0, {}},    // no grid: nothing
  };
  for (const Case& c : cases) {
    editor().grid = c.grid;
    Object o{};
    o.typ = c.typ, o.x = 14, o.y = 26, o.width = 33, o.height = 3;
    EXPECT_EQ(snap_object(o), c.result) << c.typ;
    if (!c.result) {
      EXPECT_EQ(o.x, 14);
      continue;
    }
    EXPECT_EQ(o.x, 10);
    EXPECT_EQ(o.y, 30);
    EXPECT_EQ(o.width, c.typ == 25 ? 33 : 30) << c.typ;
    EXPECT_EQ(o.height, c.typ == 23 ? 3 : 0) << c.typ;
  }
  editor().grid = 1;
}

constexpr int kWindowRecord = 13, kText = 1, kRegister = 35;

int add(int tree, int type, int number) { return qe_obj_insert(tree, type, 0, number, 0, -1, -1); }

bool marked(int tree, int object) {
  Object o{};
  return qe_get_obj_desc(tree, object, &o) >= 0 && (o.stat & 0x10);
}

// Exit codes name the step that went wrong; 0 when all held.
QE_CHILD(marked_objects_client) {
  if (!start_driver("marked_objects_client")) return 40;
  if (!open_work("edited")) return 41;
  Editor& ed = editor();
  const int tree = ed.tree;
  if (add(tree, kRegister, 10) < 0 || add(tree, kText, 20) < 0 || add(tree, kText, 30) < 0 ||
      add(tree, kText, 40) < 0)
    return 41;
  Object m{};
  qe_get_obj_desc(tree, 20, &m);
  m.refer_to_obj = 10, m.refer_to_nr = 0;
  qe_set_obj_desc(tree, 20, &m);
  for (int n : {10, 20, 30}) qe_set_state(tree, n, 0x10, 1);

  unmark_objects(tree);
  for (int n : {10, 20, 30, 40})
    if (marked(tree, n)) return 50 + n / 10;
  for (int n : {10, 20, 30}) qe_set_state(tree, n, 0x10, 1);

  // The register takes its page's object along; each goes once, the unmarked one stays.
  delete_marked_objects(tree);
  std::string left;
  for (const Object& o : objects_of(tree))
    if (o.typ != kWindowRecord) left += std::to_string(o.name) + " ";
  if (left != "40 ") return 60;
  qe_deinit_appl();
  return 0;
}

TEST(MarkedObjects, UnmarkAndDeleteWithARegister) {
  EXPECT_EQ(run_on_memory_display("marked_objects_client"), 0);
}

}  // namespace
