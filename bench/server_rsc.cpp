// Load and save time of a resource of 100 windows with 50 objects each.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/server_model.h"
#include "server/core/tasks.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/rsc_format.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"

namespace {

struct Model {
  qe::bench::ServerInMemory server;
  std::string dir = "/tmp/qe_bench_rsc_" + std::to_string(getpid());

  Model() {
    mkdir(dir.c_str(), 0700);
    int32_t n = qe::rs_creat("bench", 1, 0);
    const int16_t types[] = {qe::QE_TEXT, qe::QE_BTEXT, qe::QE_ETEXT, qe::QE_L_BOX, qe::QE_P_BOX};
    for (int w = 0; w < 100; ++w) {
      int32_t tree = qe::obj_insert(-1, qe::QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
      for (int i = 0; i < 49; ++i) {
        int32_t o = qe::obj_insert(tree, types[i % 5], 0, -1, nullptr, -1, -1);
        qe::obj_rec* r = qe::find_obj(tree, o);
        r->x = (i % 7) * 60, r->y = (i / 7) * 24, r->width = 56, r->height = 20;
        if (qe::uses_text(r)) qe::set_obj_text(r, u"Some text of an object");
      }
    }
    qe::rs_save((dir + "/bench").c_str());
    qe::rs_free(n, 1);
  }
};

Model& model() {
  static Model m;
  return m;
}

void BM_Load(benchmark::State& state) {
  std::string path = model().dir + "/bench";
  for (auto _ : state) {
    int32_t n = qe::rs_load(path.c_str(), 1, qe::kLoadEditor, 0, 0);
    if (n < 0) state.SkipWithError("load failed");
    qe::rs_free(n, 1);
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  std::string path = model().dir + "/bench";
  int32_t n = qe::rs_load(path.c_str(), 1, qe::kLoadEditor, 0, 0);
  std::string out = model().dir + "/saved";
  for (auto _ : state)
    if (qe::rs_save(out.c_str()) != 0) state.SkipWithError("save failed");
  qe::rs_free(n, 1);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
