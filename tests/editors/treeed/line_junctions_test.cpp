// Line junctions: the snapping and marking rules on fixture windows held in
// memory, then the whole update on a server on the display in memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "editors/treeed/line_junctions.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::treeed;
using qe::Object;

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

}  // namespace
