// Object lookup and whole-tree copies of the server's object model.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <vector>

#include "bench/server_model.h"
#include "server/core/tasks.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"

namespace {

// A task table in ordinary memory and one resource with a tree of `n` texts.
struct Model {
  qe::bench::ServerInMemory server;
  int32_t tree = -1;

  explicit Model(int32_t n) {
    qe::rs_creat("bench", 1, 0);
    tree = qe::obj_insert(-1, qe::QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    for (int32_t i = 0; i < n; ++i) {
      int32_t o = qe::obj_insert(tree, qe::QE_TEXT, 0, i, nullptr, -1, -1);
      qe::obj_rec* r = qe::find_obj(tree, o);
      r->x = (i % 40) * 20, r->y = (i / 40) * 20, r->width = 18, r->height = 16;
    }
  }
  ~Model() {
    qe::free_all_resources();
    qe::set_current_task(0);
    qe::server_area().detach();
  }
};

void BM_FindObj(benchmark::State& state) {
  Model m(static_cast<int32_t>(state.range(0)));
  int32_t n = static_cast<int32_t>(state.range(0));
  int32_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qe::find_obj(m.tree, k));
    k = (k + 7) % n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindObj)->Arg(10)->Arg(100)->Arg(1000);

void BM_CopyTree(benchmark::State& state) {
  Model m(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    int32_t copy = qe::obj_copy(-1, m.tree, -1, -1, -1, 0, -1);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    qe::obj_delete(copy, -1, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyTree)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
