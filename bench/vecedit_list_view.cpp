// The element list view of 20,000 elements refreshed after one element
// changed, per second, beside the first full build of the same list in the
// same run. Without a server connection the sends return at once: the
// figure is the editor's own share of a refresh.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/rate.h"
#include "editors/vecedit/vecedit_list_view.h"
#include "editors/vecedit/vecedit_undo.h"

namespace {

using namespace qe::vecedit;

constexpr int kElements = 20000;

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc >= 2 ? std::max(10, std::atoi(argv[1])) : 200;
  vecedit_state s;
  vecedit_state_init(s);
  s.elements = vecedit_alloc_elements(kElements);
  s.count = kElements;
  static constexpr int kCycle[] = {kGroupStart, kPos, kLineAttr, kWriteMode, kRect, kPos, kLine, kGroupEnd};
  for (int i = 0; i < kElements; ++i) {
    s.elements[i].code = static_cast<uint8_t>(kCycle[i % 8]);
    s.elements[i].value1 = i;
    s.elements[i].value2 = -i;
  }
  reset_list_view();
  const auto t0 = std::chrono::steady_clock::now();
  show_element_list(s);
  const double first = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double refreshes = qe::bench::per_second(steps, [&](int i) {
    s.elements[(i * 7919) % kElements].value1 = i;  // the changed element
    show_element_list(s);
  });
  std::printf("vecedit_list_view: %d elements, %d refreshes\n", kElements, steps);
  std::printf("  first full build                %12.1f ms\n", first * 1000.0);
  std::printf("  refresh after one change        %12.1f per second\n", refreshes);
  free_elements(s.elements, s.count);
  return 0;
}
