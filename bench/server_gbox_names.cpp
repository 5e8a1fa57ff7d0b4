// The name table of a graphic box: building it over 10,000 elements with
// 1,000 names, and name lookups through gbox_find_name beside std::lower_bound
// over the same sorted names, in the same run.
//
//   bench_server_gbox_names [lookups]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/rate.h"
#include "library/core/heap.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"

int main(int argc, char** argv) {
  const int lookups = argc > 1 ? std::atoi(argv[1]) : 2'000'000;
  std::vector<vector_element> e;
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) {
    if (i % 10 != 1) {
      e.push_back({uint8_t(i % 10 ? qe::kVLine : qe::kVPos), 0, 0, 0, i, i});
      continue;
    }
    names.push_back("element_" + std::to_string((i * 7919) % 100000));
    void* block = qe_alloc(long(names.back().size() + 1));
    std::memcpy(block, names.back().c_str(), names.back().size() + 1);
    e.push_back({uint8_t(qe::kVName), 0, 0, 0, qe_vector_handle_add(block), 0});
  }
  qe::gbox_rec box{};
  box.elements = e.data();
  box.element_count = int32_t(e.size());
  const double builds = qe::bench::per_second(200, [&](int) {
    qe::free_gbox_items(&box);
    qe::gbox_index_elements(nullptr, &box);
  });

  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  long hits = 0;
  const double finds = qe::bench::per_second(lookups, [&](int i) {
    hits += qe::gbox_find_name(&box, names[size_t(i) % names.size()].c_str()) >= 0;
  });
  const double bounds = qe::bench::per_second(lookups, [&](int i) {
    const char* key = names[size_t(i) % names.size()].c_str();
    auto at = std::lower_bound(sorted.begin(), sorted.end(), key,
                               [](const std::string& s, const char* k) { return std::strcmp(s.c_str(), k) < 0; });
    hits += at != sorted.end() && *at == key;
  });
  std::printf("%d elements, %d names (%ld hits)\n", box.element_count, box.entry_count, hits);
  std::printf("  gbox_index_elements                 %12.0f builds/s\n", builds);
  std::printf("  gbox_find_name                      %12.0f lookups/s\n", finds);
  std::printf("  std::lower_bound (reference)        %12.0f lookups/s\n", bounds);
  qe::free_gbox_items(&box);
  return 0;
}
