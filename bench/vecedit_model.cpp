// The vector editor's model on a list of 10,000 elements: the whole list's
// bounding box and an undo push whose content check finds the list
// unchanged, per second, beside a memcmp and a copy of the same bytes in
// the same run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/rate.h"
#include "editors/vecedit/vecedit_geometry.h"
#include "editors/vecedit/vecedit_undo.h"

namespace {

using namespace qe::vecedit;

constexpr int kElements = 10000;

vector_element el(int code, int32_t v1, int32_t v2, int p1 = 0, int p2 = 0) {
  vector_element e{};
  e.code = static_cast<uint8_t>(code), e.p1 = static_cast<uint8_t>(p1), e.p2 = static_cast<uint8_t>(p2);
  e.value1 = v1, e.value2 = v2;
  return e;
}

// Rectangles, polylines and small relative groups, repeated.
std::vector<vector_element> drawing() {
  std::vector<vector_element> e;
  for (int i = 0; static_cast<int>(e.size()) < kElements - 12; ++i) {
    const int x = (i * 37) % 2000, y = -((i * 53) % 1500);
    switch (i % 3) {
      case 0:
        e.insert(e.end(), {el(kPos, x, y), el(kLineAttr, 0, 3), el(kWriteMode, 5, 0), el(kRect, x + 40, y - 30, 9)});
        break;
      case 1:
        e.insert(e.end(), {el(kPosPolyline, x, y, 9), el(kLine, x + 10, y - 5), el(kLine, x + 20, y + 7, 0, kCurve),
                           el(kLine, x + 35, y)});
        break;
      default:
        e.insert(e.end(), {el(kGroupStart, x, y), el(kSurroundingBox, 21, 11), el(kPos, 0, 0, 0, kRelative),
                           el(kFrect, 20, 10, 3, kRelative), el(kGroupEnd, 20, 10, 0, kRelative)});
    }
  }
  while (static_cast<int>(e.size()) < kElements) e.push_back(el(kLineAttr, 0, 1));
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc >= 2 ? std::max(10, std::atoi(argv[1])) : 200;
  std::vector<vector_element> list = drawing();
  vecedit_state s{};
  vecedit_state_init(s);
  s.elements = list.data();
  s.count = kElements;

  Box box{};
  const double boxes = qe::bench::per_second(steps, [&](int) { bounding_box(s, -1, box, 0); });
  UndoEntry stack[kUndoEntries + 1] = {};
  int count = push_undo(stack, 0, s.elements, s.count, kDeepCopy);
  const double pushes = qe::bench::per_second(steps, [&](int) {
    count = push_undo(stack, count, s.elements, s.count, kDeepCopy | kCompareElements);
  });
  std::vector<vector_element> other = list;
  volatile int sink = 0;
  const double compares = qe::bench::per_second(steps, [&](int) {
    sink = sink + std::memcmp(list.data(), other.data(), list.size() * sizeof(vector_element));
  });
  const double copies = qe::bench::per_second(steps, [&](int i) {
    other[static_cast<size_t>(i) % other.size()].p3 = static_cast<uint8_t>(i);
    std::memcpy(other.data(), list.data(), list.size() * sizeof(vector_element));
  });
  for (int i = 0; i < count; ++i) free_elements(stack[i].elements, stack[i].count);

  std::printf("vecedit_model: %d steps, %d elements (box %d,%d - %d,%d, %d undo entry)\n", steps, kElements, box.x1,
              box.y1, box.x2, box.y2, count);
  std::printf("  bounding_box(state, -1)        %12.1f per second\n", boxes);
  std::printf("  push_undo, list unchanged      %12.1f per second\n", pushes);
  std::printf("  memcmp of the bytes            %12.1f per second (reference)\n", compares);
  std::printf("  memcpy of the bytes            %12.1f per second (reference)\n", copies);
  return 0;
}
