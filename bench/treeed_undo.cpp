// The window editor's undo on a window of 500 objects, from a client of a
// real server (a private display): snapshot plus undo per second, beside a
// plain qe_obj_copy of the window into a new resource in the same run.
#include <chrono>
#include <cstdio>

#include "bench/private_bench.h"
#include "bench/rate.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "tools/demo/private_session.h"

namespace {

constexpr int kObjects = 500;

int run(qe::demo::PrivateSession& session, int steps) {
  if (!qe::bench::connect_private(session, "treeed_undo", "bench")) return 1;
  qe::treeed::Editor& ed = qe::treeed::editor();
  ed.work = qe_rs_name();
  ed.tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  if (ed.tree < 0) return 1;
  for (int i = 0; i < kObjects; ++i)
    if (qe_obj_insert(ed.tree, 1, 0, i, 0, -1, -1) < 0) return 1;
  const double undo = qe::bench::per_second(steps, [&](int) {
    qe::treeed::take_undo_snapshot(ed.tree, 3, false);
    qe::treeed::undo_last_change();
  });
  // A whole-window snapshot of an unchanged window restores object by object.
  const double window = qe::bench::per_second(steps, [&](int) {
    qe::treeed::take_undo_snapshot(ed.tree, -1, false);
    qe::treeed::undo_last_change();
  });
  const double copy = qe::bench::per_second(steps, [&](int i) {
    char name[32];
    std::snprintf(name, sizeof name, "copy_%d", i);
    int r = qe_rs_creatA(name);
    qe_obj_copy(ed.work, ed.tree, -1, r, -1, 1);
    qe_rs_free(r);
    qe__rs_change(ed.work);
  });
  qe_deinit_appl();
  std::printf("treeed_undo: %d steps, %d objects\n", steps, kObjects);
  std::printf("  snapshot + undo            %10.1f per second\n", undo);
  std::printf("  window snapshot + undo     %10.1f per second\n", window);
  std::printf("  qe_obj_copy to a new rsc   %10.1f per second (reference)\n", copy);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = qe::bench::count_argument(argc, argv, 10, 200);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, steps); });
}
