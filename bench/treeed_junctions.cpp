// Line junctions on a window of 500 lines, from a client of a real server
// (a private display): update_line_junctions per second, beside a plain
// qe_get_obj_desc_in of the same window in the same run.
#include <cstdio>
#include <cstring>

#include "bench/private_bench.h"
#include "bench/rate.h"
#include "editors/treeed/line_junctions.h"
#include "library/core/heap.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "tools/demo/private_session.h"

namespace {

constexpr int kLines = 500;

int run(qe::demo::PrivateSession& session, int steps) {
  if (!qe::bench::connect_private(session, "treeed_junctions", "bench")) return 1;
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  if (tree < 0) return 1;
  for (int i = 0; i < kLines; ++i) {
    const int n = qe_obj_insert(tree, i % 2 ? 25 : 23, 0, i + 1, 0, -1, -1);
    if (n < 0) return 1;
    qe::Object o{};
    qe_get_obj_desc(tree, n, &o);
    o.x = (i % 25) * 40, o.y = (i / 25) * 40;
    (i % 2 ? o.height : o.width) = 30;
    o.design = 0x32;
    qe_set_obj_desc(tree, n, &o);
  }
  // One line moved to and fro between two corners of its figure.
  const double update = qe::bench::per_second(steps, [&](int i) {
    qe::Object o{};
    qe_get_obj_desc(tree, 2, &o);
    o.x += i % 2 ? 9 : -9;
    qe::treeed::update_line_junctions(tree, 2, &o);
  });
  const double read = qe::bench::per_second(steps, [&](int) {
    int count = 0;
    qe_free(qe_get_obj_desc_in(tree, &count));
  });
  qe_deinit_appl();
  std::printf("treeed_junctions: %d steps, %d lines\n", steps, kLines);
  std::printf("  update_line_junctions      %10.1f per second\n", update);
  std::printf("  qe_get_obj_desc_in alone   %10.1f per second (reference)\n", read);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = qe::bench::count_argument(argc, argv, 10, 200);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, steps); });
}
