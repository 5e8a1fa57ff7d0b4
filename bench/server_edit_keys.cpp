// Keys typed into a 200-character value under a template (a character, then
// BACKSPACE, in the middle of the value, insert mode), beside the merge of
// the same value with its template alone.
#include <benchmark/benchmark.h>

#include <string>

#include "server/objects/object.h"
#include "server/text/edit/edit_fields.h"

namespace {

// 200 free positions, a '-' after every ten.
std::u16string templ() {
  std::u16string t;
  for (int i = 0; i < 200; ++i) t += (i % 10 == 9) ? u"_-" : u"_";
  return t + u"_";
}
std::u16string value() {
  std::u16string v;
  for (int i = 0; v.size() < 200; ++i) v += char16_t(u'a' + i % 26);
  return v;
}

void BM_MergeTemplate(benchmark::State& state) {
  const std::u16string t = templ(), v = value();
  for (auto _ : state) benchmark::DoNotOptimize(qe::etext_merge_template(v.c_str(), t.c_str(), 0));
  state.SetItemsProcessed(state.iterations());
}

void BM_ApplyKey(benchmark::State& state) {
  const std::u16string t = templ();
  std::u16string v = value();
  // A tree of its own, in no window: nothing is drawn.
  qe::obj_rec tree[3]{};
  tree[0].typ = qe::QE_FIRSTOBJECT;
  tree[2].typ = qe::QE_END_OF_TREE;
  qe::obj_rec& field = tree[1];
  field.typ = qe::QE_ETEXT;
  field.structur = -1;  // the value is the caller's alone
  qe::etext_key_rec key{nullptr, 0, 1, &field};
  int64_t keys = 0;
  for (auto _ : state) {
    field.v_pos = 100;
    key.key = 'x';
    benchmark::DoNotOptimize(qe::etext_apply_key(t.c_str(), v, key));
    key.key = 8;
    benchmark::DoNotOptimize(qe::etext_apply_key(t.c_str(), v, key));
    keys += 2;
  }
  state.counters["length"] = double(v.size());
  state.SetItemsProcessed(keys);
}

BENCHMARK(BM_MergeTemplate);
BENCHMARK(BM_ApplyKey);

}  // namespace

BENCHMARK_MAIN();
