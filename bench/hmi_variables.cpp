// HMI_GetLong by name on a project of 10,000 local variables, for the first,
// middle and last name, beside a std::unordered_map lookup of the same names
// in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "bench/hmi_bench.h"

namespace {

constexpr int kCount = 10000;

std::string name_of(int i) { return "Plant.v" + std::to_string(i); }

struct Setup {
  hmi_project* project = nullptr;
  std::string table;
  std::unordered_map<std::string, int32_t> map;
  Setup() {
    InitAppl();
    project = load_bench_project(kCount, "BenchVars", &table);
    for (int i = 0; i < kCount; ++i) map[name_of(i)] = i;
  }
  ~Setup() {
    qe::hmi::local_table().detach();
    qe_set_displayname("");
    qe_free_shared_memory(table.c_str());
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void by_name(benchmark::State& state) {
  std::string name = name_of(static_cast<int>(state.range(0)));
  setup();
  int32_t v = 0;
  for (auto _ : state) {
    if (HMI_GetLong(name.c_str(), &v) != 0) {
      state.SkipWithError("not found");
      break;
    }
    benchmark::DoNotOptimize(v);
  }
}

void by_map(benchmark::State& state) {
  std::string name = name_of(static_cast<int>(state.range(0)));
  auto& map = setup().map;
  for (auto _ : state) benchmark::DoNotOptimize(map.find(name)->second);
}

BENCHMARK(by_name)->Arg(0)->Arg(kCount / 2)->Arg(kCount - 1);
BENCHMARK(by_map)->Arg(0)->Arg(kCount / 2)->Arg(kCount - 1);

}  // namespace

BENCHMARK_MAIN();
