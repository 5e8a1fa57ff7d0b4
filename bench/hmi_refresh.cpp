// One refresh pass over a window of 1,000 variables bound to local variables,
// with no change and with 100 changes per pass, beside 1,000 reads of the same
// records with hmi_variable_get_value in the same run. No server: the drawing
// requests find no connection and return at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "bench/hmi_bench.h"

namespace {

constexpr int kCount = 1000;

struct Setup {
  hmi_project* project = nullptr;
  std::string table;
  hmi_window_entry* window = nullptr;
  Setup() {
    InitAppl();
    project = load_bench_project(kCount, "BenchRefresh", &table);
    // Text objects showing "$(x)", one per variable.
    window = hmi_push_window(-1, 1, 0);
    window->variables = static_cast<data_node*>(qe_alloc(static_cast<long>(kCount * sizeof(data_node))));
    for (int i = 0; i < kCount; ++i) {
      data_node& v = window->variables[window->variable_count++];
      v.name = qe::hmi::dup_text(("Plant.v" + std::to_string(i)).c_str());
      v.attributes = qe::hmi::dup_text("$(x)");
      v.code = HMI_TEXT;
      v.object_type = 1;
      v.resource_id = -1;
      v.window_id = 1;
      v.object_id = i;
      v.access = HMI_ACCESS_READ;
      v.timing = -1;
      v.display_state = HMI_STATE_INVALID;
      HMI_VariableOpen(&v);
    }
    hmi_mark_followers(window->variables, window->variable_count);
    hmi_refresh_pass();
  }
  ~Setup() {
    hmi_pop_window();
    qe::hmi::local_table().detach();
    qe_set_displayname("");
    qe_free_shared_memory(table.c_str());
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void refresh_pass(benchmark::State& state) {
  setup();
  const int changes = static_cast<int>(state.range(0));
  std::vector<hmi_table_entry*> changed;
  for (int i = 0; i < changes; ++i)
    changed.push_back(hmi_local_find(("Plant.v" + std::to_string(i * (kCount / changes))).c_str()));
  int32_t round = 0;
  for (auto _ : state) {
    ++round;
    for (int i = 0; i < changes; ++i) {
      int32_t v = round * kCount + i;
      std::memcpy(changed[static_cast<size_t>(i)]->value, &v, 4);
    }
    hmi_refresh_pass();
  }
  state.SetItemsProcessed(state.iterations());
}

void reads(benchmark::State& state) {
  hmi_window_entry* w = setup().window;
  hmi_value v{};
  for (auto _ : state) {
    for (int32_t i = 0; i < w->variable_count; ++i) hmi_variable_get_value(&w->variables[i], &v);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(refresh_pass)->Arg(0)->Arg(100);
BENCHMARK(reads);

}  // namespace

BENCHMARK_MAIN();
