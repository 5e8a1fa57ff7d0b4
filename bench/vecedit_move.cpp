// One move step of 5,000 selected figures (the selection moved by an offset
// and the list sent) per second, beside adding the offset to the same points
// in a plain loop in the same run. Without a server connection the final
// transfer returns at once: the figure is the editor's own share of a step.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/rate.h"
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_send.h"

namespace {

using namespace qe::vecedit;

constexpr int kFigures = 5000;

vector_element el(int code, int32_t v1, int32_t v2, int p1 = 0) {
  vector_element e{};
  e.code = static_cast<uint8_t>(code), e.p1 = static_cast<uint8_t>(p1);
  e.value1 = v1, e.value2 = v2;
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc >= 2 ? std::max(10, std::atoi(argv[1])) : 200;
  std::vector<vector_element> list;
  for (int i = 0; i < kFigures; ++i)
    list.insert(list.end(), {el(kPos, i % 800, -(i % 600)), el(kLineAttr, 0, 1), el(kWriteMode, 0, 0),
                             el(kRect | kMarked, i % 800 + 30, -(i % 600) - 20, 9)});
  vecedit_state s{};
  vecedit_state_init(s);
  s.elements = vecedit_alloc_elements(static_cast<int>(list.size()));
  std::copy(list.begin(), list.end(), s.elements);
  s.count = static_cast<int>(list.size());
  s.zoom = 1;
  s.object = new_object_header(800, 600);
  vecedit_layout_canvas(s, 100);

  const double moves = qe::bench::per_second(steps, [&](int i) {
    vecedit_move_selected(s, (i & 1) ? 3 : -3, (i & 1) ? -2 : 2);
    vecedit_send_elements(s, 0);
  });
  std::vector<vector_element> plain = list;
  const double loops = qe::bench::per_second(steps, [&](int i) {
    const int dx = (i & 1) ? 3 : -3, dy = (i & 1) ? -2 : 2;
    for (vector_element& e : plain)
      if ((e.code & kKindMask) == kPos || (e.code & kKindMask) == kRect) e.value1 += dx, e.value2 += dy;
  });
  std::printf("vecedit_move: %d steps, %d selected figures (%d elements)\n", steps, kFigures, s.count);
  std::printf("  vecedit_move_selected + send   %12.1f per second\n", moves);
  std::printf("  plain loop over the points     %12.1f per second (reference)\n", loops);
  return plain[0].value1 == 12345 ? 1 : 0;
}
