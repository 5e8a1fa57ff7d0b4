// Changing objects in process on a 200-object window: set_state and a move
// through set_obj_desc, beside find_obj of the same objects in the same run.
#include <benchmark/benchmark.h>

#include "bench/server_model.h"
#include "server/core/tasks.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/standin_object_changes.h"
#include "server/objects/tree_ops.h"

namespace {

constexpr int32_t kObjects = 200;

struct Model {
  qe::bench::ServerInMemory server;
  int32_t tree = -1;

  Model() {
    qe::rs_creat("bench", 1, 0);
    tree = qe::obj_insert(-1, qe::QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    for (int32_t i = 0; i < kObjects; ++i) {
      int32_t o = qe::obj_insert(tree, qe::QE_TEXT, 0, i, nullptr, -1, -1);
      qe::obj_rec* r = qe::find_obj(tree, o);
      r->x = (i % 20) * 20, r->y = -(i / 20) * 20, r->width = 18, r->height = 16;
    }
  }
  ~Model() {
    qe::free_all_resources();
    qe::set_current_task(0);
    qe::server_area().detach();
  }
};

void BM_FindObjOf200(benchmark::State& state) {
  Model m;
  int32_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qe::find_obj(m.tree, k));
    k = (k + 7) % kObjects;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindObjOf200);

void BM_SetStateOf200(benchmark::State& state) {
  Model m;
  int32_t k = 0, on = 1;
  for (auto _ : state) {
    qe::obj_rec* o = qe::find_obj_writable(m.tree, k);
    benchmark::DoNotOptimize(qe::set_state(o, 0x10, on, true));
    k = (k + 7) % kObjects;
    if (k == 0) on ^= 1;
    if (qe::object_change_calls().size() > 4096) qe::object_change_calls().clear();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetStateOf200);

void BM_SetObjDescMoveOf200(benchmark::State& state) {
  Model m;
  int32_t k = 0, step = 1;
  for (auto _ : state) {
    qe::Object d = *qe::find_obj(m.tree, k);
    d.x += step;
    benchmark::DoNotOptimize(qe::set_obj_desc(m.tree, k, &d));
    k = (k + 7) % kObjects;
    if (k == 0) step = -step;
    if (qe::object_change_calls().size() > 4096) qe::object_change_calls().clear();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetObjDescMoveOf200);

}  // namespace

BENCHMARK_MAIN();
