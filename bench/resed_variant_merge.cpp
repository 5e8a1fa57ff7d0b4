// The merge of a language variant: a master of 500 windows (a text and a
// button each) merged with its variant, beside loading both resources with
// qe_rs_loadA, in the same run, from a client of a real server (a private
// display).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/private_bench.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/variants/variants.h"
#include "library/Sarvint9.h"
#include "library/transport/transport.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
constexpr int kWindows = 500;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

bool fail(const char* what) {
  std::fprintf(stderr, "resed_variant_merge: %s failed\n", what);
  return false;
}

// The master at dir/app, its variant at dir/de/app with one text translated
// in every tenth window.
bool make_files(const std::string& dir) {
  const int rsc = qe_rs_creatA("bench_master");
  if (rsc < 0) return fail("qe_rs_creatA");
  for (int i = 0; i < kWindows; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "WINDOW_%04d", i);
    const int tree = qe_obj_insert(-1, 0, 0, -1, reinterpret_cast<intptr_t>(name), -1, -1);
    if (tree < 0 || qe_obj_insert(tree, 1, 0, -1, 0, -1, -1) < 0 || qe_obj_insert(tree, 2, 0, -1, 0, -1, -1) < 0)
      return fail("qe_obj_insert");
  }
  fs::create_directories(dir + "/de");
  if (qe_rs_saveA((dir + "/app").c_str()) < 0 || qe_rs_saveA((dir + "/de/app").c_str()) < 0) return fail("qe_rs_saveA");
  qe_rs_free(rsc);
  return true;
}

int run(qe::demo::PrivateSession& session, int rounds) {
  if (!qe::bench::connect_private(session, "resed_variant_merge", "bench")) return 1;
  char temp[] = "/tmp/qe_variant_merge_XXXXXX";
  if (!mkdtemp(temp)) return 1;
  if (!make_files(temp)) {
    fs::remove_all(temp);
    return 1;
  }
  const std::string master_path = std::string(temp) + "/app", variant_path = std::string(temp) + "/de/app";
  double load_s = 0, merge_s = 0;
  size_t changes_seen = 0;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    const int a = qe_rs_loadA(master_path.c_str());
    const int b = qe_rs_loadA(variant_path.c_str());
    qe_flush();
    load_s += seconds_since(t0);
    if (a < 0 || b < 0) return fail("qe_rs_loadA") ? 0 : 1;
    qe_rs_free(b);
    std::vector<int32_t> changes;
    t0 = Clock::now();
    const int merged = qe::resed::rsc_merge(a, variant_path, changes);
    qe_flush();
    merge_s += seconds_since(t0);
    changes_seen = changes.size();
    if (merged >= 0) qe_rs_free(merged);
    qe_rs_free(a);
  }
  qe_deinit_appl();
  fs::remove_all(temp);
  std::printf("resed_variant_merge: %d rounds, %d windows of 2 objects, %zu changes\n", rounds, kWindows,
              changes_seen);
  std::printf("  qe_rs_loadA of master and variant %8.2f ms per round\n", 1000 * load_s / rounds);
  std::printf("  rsc_merge                          %8.2f ms per round\n", 1000 * merge_s / rounds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = qe::bench::count_argument(argc, argv, 2, 3);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, rounds); });
}
