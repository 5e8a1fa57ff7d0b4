// Vector objects: reading, writing and size-checking a drawing of 10,000
// elements (beside a plain copy of its bytes), the hit test over it, and rotation.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "library/core/heap.h"
#include "library/vectors/vector.h"

namespace {

constexpr int kFigures = 2500;

vector_element el(int code, int x, int y, uint8_t p1 = 0) {
  return vector_element{static_cast<uint8_t>(code), p1, 0, 0, x, y};
}

int32_t text_handle(const char* text) {
  void* block = qe_alloc(static_cast<long>(std::strlen(text) + 1));
  std::strcpy(static_cast<char*>(block), text);
  return qe_vector_handle_add(block);
}

int32_t wide_handle(const char16_t* text) {
  const size_t n = std::char_traits<char16_t>::length(text) + 1;
  void* block = qe_alloc(static_cast<long>(2 * n));
  std::memcpy(block, text, 2 * n);
  return qe_vector_handle_add(block);
}

// A panel drawing: rectangles with labels, lines, polygons with curves, ellipses.
std::vector<vector_element> drawing_elements() {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pos(0, 4000), size(5, 200);
  std::vector<vector_element> e;
  for (int f = 0; f < kFigures; ++f) {
    const int x = pos(rng), y = pos(rng), w = size(rng), h = size(rng);
    switch (f % 4) {
      case 0:
        e.insert(e.end(), {el(QE_GPOS, x, y), el(QE_GLINEATTR, 0, 2), el(QE_GRECT, x + w, y + h)});
        e.push_back(vector_element{QE_GTEXTW, 0, 0, 0, wide_handle(u"Pumpe \u00c4 12"), 0});
        break;
      case 1:
        e.insert(e.end(), {el(QE_GPOS, x, y), el(QE_GLINE, x + w, y + h)});
        e.push_back(vector_element{QE_GNAME, 0, 0, 0, text_handle("valve"), 0});
        break;
      case 2:
        e.insert(e.end(), {el(QE_GPOS_POLYGON, x, y), el(QE_GLINE, x + w, y, 0x20), el(QE_GLINE, x + w, y + h),
                           el(QE_GLINE, x, y + h, 0x20)});
        break;
      default:
        e.insert(e.end(), {el(QE_GPOS, x, y), el(QE_GFELLIPSE, x + w, y + h)});
        break;
    }
  }
  return e;
}

vector_object* drawing() {
  static const std::vector<vector_element> elements = drawing_elements();
  auto* o = static_cast<vector_object*>(qe_alloc(sizeof(vector_object)));
  o->box_width = o->box_height = 4200;
  o->list_count = 1;
  o->lists = static_cast<element_list*>(qe_alloc(sizeof(element_list)));
  o->lists[0].count = static_cast<int32_t>(elements.size());
  o->lists[0].elements = static_cast<vector_element*>(qe_alloc(static_cast<long>(elements.size() * 12)));
  std::memcpy(o->lists[0].elements, elements.data(), elements.size() * 12);
  return o;  // shares the payload handles of `elements`: never freed
}

std::vector<uint8_t> drawing_bytes() {
  vector_object* o = drawing();
  std::vector<uint8_t> bytes(static_cast<size_t>(qe_vector_object_saveW(nullptr, o, 0)));
  qe_vector_object_saveW(bytes.data(), o, QE_VO_SAVE_MEMORY);
  return bytes;
}

void BM_Copy(benchmark::State& state) {
  const auto bytes = drawing_bytes();
  std::vector<uint8_t> out(bytes.size());
  for (auto _ : state) {
    std::memcpy(out.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_Parse(benchmark::State& state) {
  const auto bytes = drawing_bytes();
  for (auto _ : state) {
    vector_object* o = qe_vector_object_structur_get(bytes.data(), static_cast<long>(bytes.size()));
    benchmark::DoNotOptimize(o);
    qe_vector_object_free(o);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_Write(benchmark::State& state) {
  vector_object* o = drawing();
  std::vector<uint8_t> out(static_cast<size_t>(qe_vector_object_saveW(nullptr, o, 0)));
  for (auto _ : state) benchmark::DoNotOptimize(qe_vector_object_saveW(out.data(), o, QE_VO_SAVE_MEMORY));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}

void BM_SizeCheck(benchmark::State& state) {
  auto bytes = drawing_bytes();
  for (auto _ : state) benchmark::DoNotOptimize(vector_object_size(bytes.data(), static_cast<long>(bytes.size())));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// A point that hits nothing: every figure is tested in all three passes.
void BM_FindMiss(benchmark::State& state) {
  vector_object* o = drawing();
  const element_list& l = o->lists[0];
  for (auto _ : state) benchmark::DoNotOptimize(qe_vector_find(l.elements, 0, l.count, -500, -500, 4 << 1));
  state.SetItemsProcessed(state.iterations() * l.count);
}

void BM_Rotate(benchmark::State& state) {
  int angle = 1;
  for (auto _ : state) {
    int x = 1234, y = 567;
    benchmark::DoNotOptimize(qe_vector_rotate(10, 20, angle, &x, &y));
    angle = angle % 359000 + 7;
  }
}

}  // namespace

BENCHMARK(BM_Copy);
BENCHMARK(BM_Parse);
BENCHMARK(BM_Write);
BENCHMARK(BM_SizeCheck);
BENCHMARK(BM_FindMiss);
BENCHMARK(BM_Rotate);
BENCHMARK_MAIN();
