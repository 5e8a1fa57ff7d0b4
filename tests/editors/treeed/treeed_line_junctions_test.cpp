// Line junctions: the snapping and marking rules on fixture windows held in
// memory, then the whole update on a server on the display in memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "editors/treeed/line_junctions.h"
#include "library/core/heap.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "tests/editors/treeed/driver_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::treeed;
using qe::Object;
using namespace qe::treeed::test;

namespace {

constexpr int H = 23, V = 25;

// A line of `length` from (x, y); kind 3 is styled, its width byte 4 gives a
// snap distance of 2.
Object line(int name, int typ, int x, int y, int length, int kind = 3, int group = 0) {
  Object o{};
  o.typ = int16_t(typ);
  o.name = int16_t(name);
  o.x = x, o.y = y;
  (typ == H ? o.width : o.height) = length;
  o.design = uint8_t(kind << 4 | 2);
  o.group = int8_t(group);
  o.refer_to_obj = o.refer_to_nr = -1;
  auto* style = reinterpret_cast<uint8_t*>(&o.color);
  style[8] = 4;
  return o;
}

// Runs the in-memory part of the update: join, mark, prune.
struct Outcome {
  int attached;
  std::vector<Object> all;
  const Object& by_name(int n) const {
    for (const Object& o : all)
      if (o.name == n) return o;
    return all.front();
  }
};
Outcome run(std::vector<Object> all, Object moved) {
  const int at = join_line(all.data(), int(all.size()), moved);
  for (Object& o : all)
    if (o.name == moved.name) o = moved;
  mark_line_junctions(all.data(), int(all.size()), moved);
  prune_line_groups(all.data(), int(all.size()));
  return {at, all};
}

TEST(LineJunctions, FixtureWindowsBeforeAndAfter) {
  // The moved line is number 2; number 1 is the neighbour it may meet.
  struct Case {
    const char* what;
    Object neighbour, moved;
    bool attached;
    int32_t x, y, width, height;                // the moved line after
    int moved_start, moved_end, other_start, other_end;
    int moved_count, other_count;
    bool grouped;
  } cases[] = {
      {"corner: start near a vertical end", line(1, V, 100, 50, 50), line(2, H, 101, 99, 80), true, 100, 100, 80, 0,
       11, 0, 0, 12, 1, 1, true},
      {"end on the middle of a perpendicular line", line(1, V, 100, 50, 100), line(2, H, 20, 100, 79), true, 20, 100,
       80, 0, 0, 12, 0, 0, 1, 1, true},
      {"collinear: start on the other's end", line(1, H, 0, 10, 50), line(2, H, 51, 10, 30), true, 50, 10, 30, 0, 12,
       0, 0, 11, 0, 1, true},
      {"end near a start: the line moves, its size kept", line(1, V, 100, 50, 50), line(2, H, 21, 51, 80), true, 20,
       50, 80, 0, 0, 11, 12, 0, 1, 1, true},
      {"two simple lines keep no group", line(1, V, 100, 50, 50, 1), line(2, H, 101, 99, 80, 1), true, 100, 100, 80,
       0, 0, 0, 0, 0, 0, 0, false},
      {"a kind from 8 on keeps no group", line(1, V, 100, 50, 50, 8), line(2, H, 101, 99, 80, 8), true, 100, 100, 80,
       0, 0, 0, 0, 0, 0, 0, false},
      {"parallel lines apart are left alone", line(1, H, 0, 0, 50), line(2, H, 0, 30, 50), false, 0, 30, 50, 0, 0, 0,
       0, 0, 0, 0, false},
      {"perpendicular lines apart are left alone", line(1, V, 100, 50, 50), line(2, H, 0, 300, 50), false, 0, 300, 50,
       0, 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = run({c.neighbour, c.moved}, c.moved);
    EXPECT_EQ(r.attached >= 0, c.attached);
    const Object& m = r.by_name(2);
    const Object& o = r.by_name(1);
    EXPECT_EQ(m.x, c.x);
    EXPECT_EQ(m.y, c.y);
    EXPECT_EQ(m.width, c.width);
    EXPECT_EQ(m.height, c.height);
    EXPECT_EQ(line_start_code(m), c.moved_start);
    EXPECT_EQ(line_end_code(m), c.moved_end);
    EXPECT_EQ(line_start_code(o), c.other_start);
    EXPECT_EQ(line_end_code(o), c.other_end);
    EXPECT_EQ(m.elements, c.moved_count);
    EXPECT_EQ(o.elements, c.other_count);
    if (c.grouped) {
      EXPECT_NE(m.group, 0);
      EXPECT_EQ(m.group, o.group);
      EXPECT_TRUE(line_end_word(m) & 0x100);
    } else {
      EXPECT_EQ(m.group, 0);
      EXPECT_EQ(o.group, 0);
    }
  }
}

TEST(LineJunctions, OtherReferencePairIsNotConsidered) {
  Object v = line(1, V, 100, 50, 50);
  v.refer_to_obj = 7, v.refer_to_nr = 1;
  const Outcome r = run({v, line(2, H, 101, 99, 80)}, line(2, H, 101, 99, 80));
  EXPECT_LT(r.attached, 0);
  EXPECT_EQ(r.by_name(2).x, 101);
}

TEST(LineJunctions, WithEveryGroupTakenTheJoinHasGroupZero) {
  std::vector<Object> all;
  for (int g = 1; g <= 99; ++g) {
    Object far = line(100 + g, H, 1000, 10 * g, 5, 3, g);
    far.refer_to_obj = 9;  // another figure: never met
    all.push_back(far);
  }
  EXPECT_EQ(free_line_group(all.data(), int(all.size())), 0);
  all.push_back(line(1, V, 100, 50, 50));
  all.push_back(line(2, H, 101, 99, 80));
  const Outcome r = run(all, all.back());
  EXPECT_GE(r.attached, 0);
  EXPECT_EQ(r.by_name(2).x, 100);
  EXPECT_EQ(r.by_name(2).group, 0);
  EXPECT_EQ(r.by_name(1).group, 0);
}

TEST(LineJunctions, FreeGroupIsTheSmallestUnused) {
  std::vector<Object> all = {line(1, H, 0, 0, 5, 3, 1), line(2, H, 0, 0, 5, 3, 3)};
  Object not_a_line{};
  not_a_line.typ = 2, not_a_line.group = 2;
  all.push_back(not_a_line);
  EXPECT_EQ(free_line_group(all.data(), int(all.size())), 2);
  EXPECT_EQ(free_line_group(nullptr, 0), 1);
}

TEST(LineJunctions, JoiningTakesTheGroupAndStyleButKeepsTheEndWord) {
  Object v = line(1, V, 100, 50, 50, 5, 7);
  v.color = 33;
  reinterpret_cast<uint8_t*>(&v.color)[8] = 6;  // snap distance 3
  Object h = line(2, H, 102, 101, 80);
  h.color = 4;
  set_line_end_code(h, 5);  // a shape on its end
  std::vector<Object> all{v, h};
  ASSERT_EQ(join_line(all.data(), 2, h), 0);
  EXPECT_EQ(h.group, 7);
  EXPECT_EQ(h.color, 33);
  EXPECT_EQ(h.design, v.design);
  EXPECT_EQ(line_end_code(h), 5);
  EXPECT_EQ(h.x, 100);
  EXPECT_EQ(h.y, 100);
  EXPECT_EQ(all[1].x, 100) << "the line's copy in the list follows";
}

TEST(LineJunctions, UnknownEndCodesSurviveTheMarking) {
  struct Case {
    int start, end;
  } cases[] = {{200, 255}, {255, 0}, {13, 200}};
  for (const Case& c : cases) {
    Object v = line(1, V, 100, 50, 50);
    Object h = line(2, H, 20, 300, 80);
    set_line_start_code(h, c.start);
    set_line_end_code(h, c.end);
    const Outcome r = run({v, h}, h);
    EXPECT_EQ(line_start_code(r.by_name(2)), c.start);
    EXPECT_EQ(line_end_code(r.by_name(2)), c.end);
  }
}

TEST(RectanglesOverlap, NormalisesAndReportsTheOverlap) {
  struct Case {
    LineRect a, b;
    int hit;
    LineRect out;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, {5, 5, 5, 5}},
      {{10, 10, -10, -10}, {5, 5, 10, 10}, 1, {5, 5, 5, 5}},
      {{0, 0, 10, 10}, {10, 0, 5, 5}, 0, {-1, -1, -1, -1}},  // touching edges only
      {{0, 0, 10, 10}, {20, 20, 5, 5}, 0, {-1, -1, -1, -1}},
      {{0, 0, 0, 10}, {-2, -2, 4, 20}, 0, {-1, -1, -1, -1}},  // no area
  };
  for (const Case& c : cases) {
    LineRect out{};
    EXPECT_EQ(rectangles_overlap(c.a, c.b, &out), c.hit);
    EXPECT_EQ(out.x, c.out.x);
    EXPECT_EQ(out.y, c.out.y);
    EXPECT_EQ(out.width, c.out.width);
    EXPECT_EQ(out.height, c.out.height);
  }
}

// ---- On a server ----

int insert_line(int tree, const Object& o) {
  const int n = qe_obj_insert(tree, o.typ, 0, o.name, 0, -1, -1);
  if (n < 0) return n;
  Object put = o;
  put.name = int16_t(n);
  qe_set_obj_desc(tree, n, &put);
  return n;
}

int new_window(const char* name) {
  if (qe_rs_creatA(name) < 0) return -1;
  return qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
}

// A corner made on the server: both lines written joined, shown again, and
// a line the user hid stays hidden.
QE_CHILD(junction_driver) {
  if (!start_driver("junction_driver")) return 100;
  const int tree = new_window("lines");
  CHECK_OR(tree >= 0, 101);
  Object hidden = line(3, H, 400, 400, 40, 3, 0);
  hidden.attr |= 0x100;
  CHECK_OR(insert_line(tree, line(1, V, 100, 50, 50)) == 1, 102);
  CHECK_OR(insert_line(tree, line(2, H, 300, 300, 80)) == 2, 103);
  CHECK_OR(insert_line(tree, hidden) == 3, 104);
  Object moved = desc(tree, 2);
  moved.x = 101, moved.y = 99;
  CHECK_OR(update_line_junctions(tree, 2, &moved) == 1, 1);
  const Object v = desc(tree, 1), h = desc(tree, 2), x = desc(tree, 3);
  CHECK_OR(h.x == 100 && h.y == 100 && h.width == 80, 2);
  CHECK_OR(line_start_code(h) == 11 && line_end_code(v) == 12, 3);
  CHECK_OR(h.group != 0 && h.group == v.group, 4);
  CHECK_OR(h.elements == 1 && v.elements == 1, 5);
  CHECK_OR(!(h.attr & 0x2000100) && !(v.attr & 0x2000100), 6);
  CHECK_OR(x.attr & 0x100, 7);
  CHECK_OR(std::memcmp(&moved, &h, sizeof h) == 0, 8);

  // Moving the line away again breaks the figure up.
  moved.x = 300, moved.y = 300;
  CHECK_OR(update_line_junctions(tree, 2, &moved) == 0, 9);
  const Object v2 = desc(tree, 1), h2 = desc(tree, 2);
  CHECK_OR(h2.group == 0 && v2.group == 0, 10);
  CHECK_OR(line_start_code(h2) == 0 && line_end_code(v2) == 0, 11);
  qe_deinit_appl();
  return 0;
}

// A window of 500 lines: each move ends, the lines stay whole.
QE_CHILD(many_lines_driver) {
  if (!start_driver("many_lines_driver")) return 100;
  const int tree = new_window("many");
  CHECK_OR(tree >= 0, 101);
  for (int i = 0; i < 500; ++i) {
    const int typ = i % 2 ? V : H;
    Object o = line(i + 1, typ, (i % 25) * 40, (i / 25) * 40, 30);
    set_line_start_code(o, i % 3 ? 200 : 255);
    CHECK_OR(insert_line(tree, o) == i + 1, 102);
  }
  for (int k = 1; k <= 20; ++k) {
    Object o = desc(tree, k * 20);
    o.x += 11, o.y += 7;
    update_line_junctions(tree, k * 20, &o);
  }
  int count = 0;
  auto* all = static_cast<Object*>(qe_get_obj_desc_in(tree, &count));
  CHECK_OR(all && count >= 500, 1);
  int lines = 0;
  for (int i = 0; i < count; ++i)
    if (all[i].typ == H || all[i].typ == V) {
      ++lines;
      CHECK_OR(!(all[i].attr & 0x2000100), 2);
    }
  qe_free(all);
  CHECK_OR(lines == 500, 3);
  qe_deinit_appl();
  return 0;
}

class JunctionsOnServer : public ::testing::TestWithParam<const char*> {};

TEST_P(JunctionsOnServer, DriverHolds) {
  // The exit code names the step that failed.
  EXPECT_EQ(run_on_memory_display(GetParam()), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Lines, JunctionsOnServer, ::testing::Values("junction_driver", "many_lines_driver"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
