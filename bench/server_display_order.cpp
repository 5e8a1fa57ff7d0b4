// Display order of one 200-unit line: mixed Hebrew and Latin (reordered) and
// Latin only (decided by one scan), each beside a plain copy of the same units.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "server/text/bidi.h"

namespace {

std::u16string line(bool hebrew) {
  const std::u16string latin = u"Pump 3 pressure ";
  const std::u16string mixed = u"\u05DC\u05D7\u05E5 \u05DE\u05E9\u05D0\u05D1\u05D4 3: ";
  std::u16string text;
  for (int i = 0; text.size() < 200; ++i) text += (hebrew && i % 2) ? mixed : latin;
  text.resize(200);
  return text;
}

void BM_Copy(benchmark::State& state) {
  const std::u16string text = line(state.range(0) != 0);
  char16_t out[256];
  for (auto _ : state) {
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ToDisplayOrder(benchmark::State& state) {
  std::u16string text = line(state.range(0) != 0);
  for (auto _ : state) {
    qe_wchar* converted = nullptr;
    const int n = qe::to_display_order(text.data(), &converted, nullptr, 0);
    benchmark::DoNotOptimize(n);
    if (converted) qe_free(converted);
  }
  qe_wchar* converted = nullptr;
  state.counters["result"] = qe::to_display_order(text.data(), &converted, nullptr, 0);
  if (converted) qe_free(converted);
  state.SetItemsProcessed(state.iterations());
}

// Argument: 1 mixed Hebrew and Latin, 0 Latin only.
BENCHMARK(BM_Copy)->Arg(1)->Arg(0);
BENCHMARK(BM_ToDisplayOrder)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
