// qe_set_g_obj of a 10,000-element array with one element changed per call,
// beside the whole array sent each time (its copy dropped before each call),
// from a client of a real server (a private display), in the same run. Bytes
// are the element bytes each way puts on the wire: 12 per element sent.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/private_bench.h"
#include "library/objects/objects.h"
#include "library/vectors/element_cache.h"
#include "library/vectors/graphic.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kElements = 10000;

int run(qe::demo::PrivateSession& session, int calls) {
  if (!qe::bench::connect_private(session, "graphic_element_calls", "bench")) return 1;
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  const int box = tree < 0 ? -1 : qe_obj_insert(tree, 21, 0, 0, 0, -1, -1);
  if (box < 0) return 1;
  std::vector<vector_element> v(kElements);
  for (int i = 0; i < kElements; ++i) v[size_t(i)] = {QE_GLINE, 0, 0, 0, i, 2 * i};
  auto timed = [&](bool whole, long* bytes) {
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) {
      v[size_t(i * 7919 % kElements)].value2 += 1;
      if (whole) qe::drop_element_copy(tree, box);
      if (qe_set_g_obj(tree, box, v.data(), kElements) < 0) return -1.0;
      *bytes += whole ? 12L * kElements : 12L;
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  long changed_bytes = 0, whole_bytes = 0;
  qe_set_g_obj(tree, box, v.data(), kElements);
  const double changed_s = timed(false, &changed_bytes);
  const double whole_s = timed(true, &whole_bytes);
  qe_deinit_appl();
  if (changed_s < 0 || whole_s < 0) return 1;
  std::printf("graphic_element_calls: %d calls each, %d elements\n", calls, kElements);
  std::printf("  one element changed   %10.0f calls per second, %12ld bytes\n", calls / changed_s, changed_bytes);
  std::printf("  whole array each time %10.0f calls per second, %12ld bytes\n", calls / whole_s, whole_bytes);
  std::printf("  ratio                 %10.1f x faster, %10.0f x fewer bytes\n", whole_s / changed_s,
              double(whole_bytes) / double(changed_bytes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = qe::bench::count_argument(argc, argv, 10, 500);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, calls); });
}
