// The grid dialog's value and what a new grid does to the window and its objects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>

#include "editors/treeed/treeed_grid.h"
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

TEST(GridValue, LimitedToOneToHundred) {
  struct Case {
    const char16_t* text;
    int32_t grid;
  } const cases[] = {
      {u"0", 1}, {u"250", 100}, {u"10", 10}, {u" 7", 7}, {u"", 1}, {u"-5", 1}, {u"abc", 1},
      {u"99999999999999999999", 100}, {nullptr, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(grid_from_text(c.text), c.grid);
}

constexpr int kText = 1;

void place(int tree, int object, int32_t x, int32_t y, int32_t w, int32_t h) {
  Object o = desc(tree, object);
  o.x = x, o.y = y, o.width = w, o.height = h;
  qe_set_obj_desc(tree, object, &o);
}

// Exit codes name the step that went wrong; 0 when all held.
QE_CHILD(grid_apply_client) {
  if (!start_driver("grid_apply_client")) return 40;
  if (!open_work("edited")) return 41;
  Editor& ed = editor();
  const int tree = ed.tree;
  if (qe_obj_insert(tree, kText, 0, 10, 0, -1, -1) < 0 || qe_obj_insert(tree, kText, 0, 11, 0, -1, -1) < 0) return 41;
  place(tree, -1, 0, 100, 403, 296);
  place(tree, 10, 14, 16, 33, 24);
  place(tree, 11, 14, 16, 33, 24);
  qe_set_state(tree, 11, 0x10, 1);

  // Marked objects only: the window keeps its size, the unmarked object its place.
  const Object before = desc(tree, -1);
  apply_grid(tree, 10, -22);
  Object w = desc(tree, -1), a = desc(tree, 10), b = desc(tree, 11);
  if (w.ext_data[0] != 10 || w.width != before.width || w.height != before.height) return 50;
  if (a.x != 14 || b.x != 10 || b.y != 20 || b.width != 30 || b.height != 20) return 51;

  // All: the window's size snaps with its bottom edge kept.
  apply_grid(tree, 20, 0);
  w = desc(tree, -1), a = desc(tree, 10);
  if (w.ext_data[0] != 20 || w.width != 400 || w.height != 300 || w.y != 96 || !(w.attr & 0x20)) return 60;
  if (a.x != 20 || a.y != 20 || a.width != 40 || a.height != 20) return 61;
  if (ed.grid != 20 || !ed.changed) return 62;
  qe_deinit_appl();
  return 0;
}

TEST(GridApply, WindowAndObjectsSnap) {
  EXPECT_EQ(run_on_memory_display("grid_apply_client"), 0);
}

}  // namespace
