// Reading a 1,000-record tree (a window and 999 objects) from a real Sarvint9:
// once as object lists by page (qe_get_obj_desc_in) and once as 1,000 single
// descriptions (qe_get_obj_desc), in turns in the same run; records per second
// of each and their ratio.
//
//   bench_object_lists [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "bench/private_bench.h"
#include "tools/demo/private_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 999;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

int run(qe::demo::PrivateSession& session, int rounds) {
  if (!qe::bench::connect_private(session, "object_lists", "bench_objects")) return 1;
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  for (int i = 0; i < kObjects; ++i) qe_obj_insert(tree, 1, 0, i, 0, -1, -1);

  double list_s = 0, single_s = 0;
  long list_records = 0, single_records = 0;
  unsigned char desc[80];
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    int count = 0;
    void* all = qe_get_obj_desc_in(tree, &count);
    list_s += seconds_since(t0);
    list_records += count;
    qe_free(all);
    if (count != kObjects + 1) {
      std::fprintf(stderr, "object_lists: %d records instead of %d\n", count, kObjects + 1);
      return 1;
    }
    t0 = Clock::now();
    single_records += qe_get_obj_desc(tree, -1, desc) == 1;
    for (int i = 0; i < kObjects; ++i) single_records += qe_get_obj_desc(tree, i, desc) == 1;
    single_s += seconds_since(t0);
  }
  qe_deinit_appl();
  const double lists = list_records / list_s, singles = single_records / single_s;
  std::printf("object_lists: %d rounds of a %d-record tree each way\n", rounds, kObjects + 1);
  std::printf("  qe_get_obj_desc_in (pages)    %12.0f records per second\n", lists);
  std::printf("  qe_get_obj_desc (one each)    %12.0f records per second\n", singles);
  std::printf("  ratio pages / single          %12.1f\n", singles > 0 ? lists / singles : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = qe::bench::count_argument(argc, argv, 1, 20);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, rounds); });
}
