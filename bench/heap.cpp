// Small blocks: the checked heap against the C library's malloc/free.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "library/core/heap.h"

namespace {

struct CHeap {
  static void* alloc(long n) { return std::malloc(static_cast<size_t>(n)); }
  static void release(void* p) { std::free(p); }
};
struct QeHeap {
  static void* alloc(long n) { return qe_alloc(-n); }  // uncleared, like malloc
  static void release(void* p) { qe_free(p); }
};

// One block allocated and freed at a time; another block keeps the pool alive,
// as in a running program (an emptied pool goes back to the C heap).
template <typename H>
void BM_AllocFree(benchmark::State& state) {
  long n = state.range(0);
  void* keep = H::alloc(8);
  for (auto _ : state) {
    void* p = H::alloc(n);
    benchmark::DoNotOptimize(p);
    H::release(p);
  }
  H::release(keep);
}

// 1000 live blocks of 8..256 bytes, freed in a shuffled order.
template <typename H>
void BM_Batch(benchmark::State& state) {
  std::mt19937 rng(7);
  std::vector<long> sizes(1000);
  for (long& s : sizes) s = 8 + static_cast<long>(rng() % 249);
  std::vector<size_t> order(sizes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<void*> blocks(sizes.size());
  for (auto _ : state) {
    for (size_t i = 0; i < sizes.size(); ++i) blocks[i] = H::alloc(sizes[i]);
    for (size_t i : order) H::release(blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sizes.size()));
}

BENCHMARK(BM_AllocFree<CHeap>)->Arg(16)->Arg(200);
BENCHMARK(BM_AllocFree<QeHeap>)->Arg(16)->Arg(200);
BENCHMARK(BM_Batch<CHeap>);
BENCHMARK(BM_Batch<QeHeap>);

}  // namespace

BENCHMARK_MAIN();
