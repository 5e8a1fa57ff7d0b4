// Queued qe_set_state calls per second from a client of a real server (a
// private display), on a window of 200 objects the client makes, beside
// answered qe_get_state calls of the same objects in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"
#include "bench/private_bench.h"
#include "tools/demo/private_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 200;
constexpr int kRounds = 5;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

int run(qe::demo::PrivateSession& session, int calls) {
  if (!qe::bench::connect_private(session, "object_change_calls", "bench")) return 1;
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  if (tree < 0) return 1;
  for (int i = 0; i < kObjects; ++i)
    if (qe_obj_insert(tree, 1, 0, i, 0, -1, -1) < 0) return 1;
  qe_set_state(tree, 3, 0x10, 1);
  if (qe_get_state(tree, 3) != 0x10) {
    std::fprintf(stderr, "object_change_calls: the state did not change\n");
    return 1;
  }
  double queued_s = 0, answered_s = 0;
  long queued = 0, answered = 0;
  for (int r = 0; r < kRounds; ++r) {
    auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) qe_set_state(tree, i % kObjects, 0x10, (i / kObjects) & 1);
    qe_flush();
    (void)qe_get_state(tree, 0);  // waits for the batch
    queued_s += seconds_since(t0);
    queued += calls;
    t0 = Clock::now();
    for (int i = 0; i < calls / 10; ++i) (void)qe_get_state(tree, i % kObjects);
    answered_s += seconds_since(t0);
    answered += calls / 10;
  }
  qe_deinit_appl();
  std::printf("object_change_calls: %d rounds, %d objects\n", kRounds, kObjects);
  std::printf("  queued qe_set_state        %10.0f per second\n", queued / queued_s);
  std::printf("  answered qe_get_state      %10.0f per second (reference)\n", answered / answered_s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = qe::bench::count_argument(argc, argv, 1000, 20000);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, calls); });
}
