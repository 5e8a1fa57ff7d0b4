// The junction search of the window editor in memory, without a server: a
// line dropped beside the last of 500 lines (join_line walks them all) and
// the marks of one figure of 500 lines (mark_line_junctions pairs them all),
// each beside a plain scan over the same records in the same run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/rate.h"
#include "editors/treeed/line_junctions.h"
#include "library/objects/object_desc.h"

namespace {

using qe::Object;

constexpr int kLines = 500, kColumns = 25, kStep = 40, kLength = 30;
constexpr int kHLine = 23, kVLine = 25;

// A grid of styled corners: even lines horizontal, odd lines vertical, each
// vertical one hanging from the end of the horizontal one before it.
std::vector<Object> figure(int8_t group) {
  std::vector<Object> all(kLines);
  for (int i = 0; i < kLines; ++i) {
    Object& o = all[static_cast<size_t>(i)];
    o.typ = i % 2 ? kVLine : kHLine;
    o.name = static_cast<int16_t>(i + 1);
    o.design = 0x32;
    o.group = group;
    o.refer_to_obj = o.refer_to_nr = -1;
    const int cell = i / 2;
    o.x = (cell % kColumns) * kStep + (i % 2 ? kLength : 0);
    o.y = (cell / kColumns) * kStep;
    (i % 2 ? o.height : o.width) = kLength;
    reinterpret_cast<uint8_t*>(&o.color)[8] = 2;
  }
  return all;
}

struct Point {
  int32_t x, y;
};

// The reference of join_line: the first line whose end lies near p, with
// the same square test, and nothing else.
int first_end_near(const std::vector<Object>& all, Point p, int32_t d) {
  for (size_t i = 0; i < all.size(); ++i) {
    const Object& o = all[i];
    const int32_t ex = o.x + o.width, ey = o.y + o.height;
    if (ex - d <= p.x && p.x < ex + d && ey - d <= p.y && p.y < ey + d) return static_cast<int>(i);
  }
  return -1;
}

// The reference of mark_line_junctions: every ordered pair's end points compared.
int touching_pairs(const std::vector<Object>& all) {
  int n = 0;
  for (const Object& a : all)
    for (const Object& b : all) {
      if (&a == &b) continue;
      n += a.x == b.x + b.width && a.y == b.y + b.height;
      n += a.x + a.width == b.x && a.y + a.height == b.y;
    }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int pair_steps = std::max(1, steps / 100);

  // A free horizontal line dropped one pixel off the last vertical line's
  // end: every other line is tested before it.
  std::vector<Object> lines = figure(0);
  for (Object& o : lines) o.x += 5000 * (&o != &lines.back());
  const Object& last = lines.back();
  Object dropped{};
  dropped.typ = kHLine, dropped.name = kLines + 1, dropped.design = 0x32, dropped.width = kLength;
  dropped.refer_to_obj = dropped.refer_to_nr = -1;
  dropped.x = last.x + 1, dropped.y = last.y + last.height + 1;
  const Object kept_last = last;
  int joined = 0;
  const double join = qe::bench::per_second(steps, [&](int) {
    Object l = dropped;
    joined += qe::treeed::join_line(lines.data(), kLines, l) == kLines - 1;
    lines.back() = kept_last;
  });
  int found = 0;
  const double scan = qe::bench::per_second(steps, [&](int) {
    found += first_end_near(lines, {dropped.x, dropped.y}, 2) == kLines - 1;
  });

  // One figure of 500 grouped lines marked anew.
  std::vector<Object> group = figure(7);
  int marks = 0;
  const double mark = qe::bench::per_second(pair_steps, [&](int) {
    qe::treeed::mark_line_junctions(group.data(), kLines, group.front());
    marks += group.front().elements;
  });
  int pairs = 0;
  const double pair_scan = qe::bench::per_second(pair_steps, [&](int) { pairs += touching_pairs(group); });

  std::printf("treeed_junction_search: %d lines, %d and %d steps\n", kLines, steps, pair_steps);
  std::printf("  join_line past 499 lines      %12.1f per second\n", join);
  std::printf("  plain scan for a near end     %12.1f per second (reference)\n", scan);
  std::printf("  mark_line_junctions, 1 figure %12.1f per second\n", mark);
  std::printf("  plain scan of all line pairs  %12.1f per second (reference)\n", pair_scan);
  // Keeps the work from being optimised away, and says the search found its line.
  std::printf("  (joined %d of %d, found %d, marks %d, pairs %d)\n", joined, steps, found, marks, pairs);
  return joined == steps && found == steps ? 0 : 1;
}
