// The designer's window list of a resource of 1,000 windows with every
// section open: one window changed and the list built incrementally (mode 2),
// beside the whole list built and set anew (mode 1), in the same run, from a
// client of a real server (a private display). Lines are those sent to the
// list object.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/private_bench.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"
#include "library/transport/transport.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWindows = 1000;

std::string build_root() {
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? size_t(n) : 0);
  for (int up = 0; up < 2; ++up) path = path.substr(0, path.rfind('/'));
  return path;
}

int run(qe::demo::PrivateSession& session, int builds) {
  using qe::resed::designer;
  if (!qe::bench::connect_private(session, "resed_window_list", "bench")) return 1;
  const int edited = qe_rs_name();
  for (int i = 0; i < kWindows; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "WINDOW_%04d", i);
    const int tree = qe_obj_insert(-1, 0, 0, -1, reinterpret_cast<intptr_t>(name), -1, -1);
    if (tree < 0 || qe_obj_insert(tree, 2, 0, -1, 0, -1, -1) < 0) return 1;
  }
  designer().form_rsc = qe_rs_loadA((build_root() + "/RSC/QeResEd").c_str());
  if (designer().form_rsc < 0) return 1;
  qe__rs_change(designer().form_rsc);
  qe_change_typ(0, 57, 6);
  designer().edited_rsc = edited;
  designer().edited_rsc_name = "bench";
  designer().show_info = designer().show_pools = designer().show_windows = designer().show_dialogs = true;

  long whole_lines = 0, changed_lines = 0;
  auto timed = [&](int mode, long* lines) {
    const auto t0 = Clock::now();
    for (int i = 0; i < builds; ++i) {
      // One window changes: its editor starts or ends.
      designer().editors[0].key = designer().editors[0].key == -1 ? 500 : -1;
      qe::resed::tree_list_build(mode, mode == 1 ? 0 : -1);
      *lines += qe::resed::tree_list_sent_lines();
    }
    qe_flush();
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  qe::resed::tree_list_build(1, 0);
  const double changed_s = timed(2, &changed_lines);
  const double whole_s = timed(1, &whole_lines);
  const size_t count = qe::resed::tree_list_lines().size();
  qe_deinit_appl();
  std::printf("resed_window_list: %d builds each, %d windows, %zu lines\n", builds, kWindows, count);
  std::printf("  mode 2, one window changed %8.2f ms per build, %8.1f lines sent\n", 1000 * changed_s / builds,
              double(changed_lines) / builds);
  std::printf("  mode 1, whole list         %8.2f ms per build, %8.1f lines sent\n", 1000 * whole_s / builds,
              double(whole_lines) / builds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int builds = qe::bench::count_argument(argc, argv, 2, 20);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, builds); });
}
