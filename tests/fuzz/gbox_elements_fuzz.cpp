// Fuzz harness of the graphic-box element walks (libFuzzer), built by
// -DQE_FUZZ=ON with clang: the input is an element array whose names refer to
// a few known texts or to unknown handles.
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"

namespace {

int32_t known_name(int i) {
  static int32_t handles[4] = {};
  static const char* texts[4] = {"a", "DISABLED", "\xC4z", ""};
  if (!handles[i]) {
    void* block = qe_alloc(16);
    std::strcpy(static_cast<char*>(block), texts[i]);
    handles[i] = qe_vector_handle_add(block);
  }
  return handles[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<vector_element> e(size / sizeof(vector_element));
  if (!e.empty()) std::memcpy(e.data(), data, e.size() * sizeof(vector_element));
  // Names mostly refer to known texts: the low bits of the word pick one.
  for (vector_element& x : e)
    if ((x.code & 0x3f) == qe::kVName && !(x.value1 & 0x100)) x.value1 = known_name(x.value1 & 3);
  std::vector<vector_element> joined = e;
  qe::join_line_runs(joined.data(), static_cast<int32_t>(joined.size()));
  qe::gbox_rec box{};
  box.elements = e.data();
  box.element_count = static_cast<int32_t>(e.size());
  qe::gbox_index_elements(nullptr, &box);
  qe::gbox_scan_animations(&box, size & 1, -1, nullptr);
  qe::gbox_scan_animations(&box, 0, 0, nullptr);
  qe::gbox_index_elements(nullptr, &box);
  qe::free_gbox_items(&box);
  return 0;
}
