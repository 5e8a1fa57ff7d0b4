// Fuzz harness of the vector editor's walks over the lists the .qvo reader
// gives (libFuzzer), built by -DQE_FUZZ=ON with clang. Each list is copied
// into a block of exactly its size, so every read past its end is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/vectors/vector.h"
#include "tests/editors/vecedit/vecedit_walks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> copy(data, data + size);
  vector_object* object = qe_vector_object_structur_get(copy.data(), static_cast<long>(size));
  if (!object) return 0;
  for (int32_t i = 0; i < object->list_count && i < 4; ++i) {
    const element_list& list = object->lists[i];
    if (!list.elements || list.count <= 0) continue;
    auto* block = static_cast<vector_element*>(std::malloc(static_cast<size_t>(list.count) * sizeof(vector_element)));
    std::memcpy(block, list.elements, static_cast<size_t>(list.count) * sizeof(vector_element));
    qe::vecedit::test::run_walks(block, list.count, 64);
    std::free(block);
  }
  qe::vecedit::Box box{};
  (void)qe::vecedit::bounding_box(object, -1, box, 0);
  qe::vecedit::image_table_clear();
  qe_vector_object_free(object);
  return 0;
}
