// The per-process copies of the element arrays the library sent, and the
// element comparisons the difference steps use.
#pragma once
#include <cstdint>
#include <vector>

#include "library/vectors/vector.h"

namespace qe {

// A copy owns its payloads: texts and bitmap data are copied and reached
// through handles of their own.
struct ElementCopy {
  int32_t key = 0;
  std::vector<vector_element> elements;
};

[[nodiscard]] int32_t element_cache_key(int tree, int object);
// The copy of (tree, object) under the current resource, null without one.
[[nodiscard]] ElementCopy* find_element_copy(int tree, int object);
// Drops the copy of one object, or of every object of the tree (object -1).
void drop_element_copy(int tree, int object);
// Forgets every copy: a later session may talk to another server that holds
// none of these arrays.
void drop_all_element_copies();
// Updates the copy after a change the library sent: mode 0, 1, 2, 3, 5 or 9
// (the whole array).
void update_element_copy(int tree, int object, int mode, int start, int n, const vector_element* elements);

// Payload of an element of a payload kind; null otherwise.
[[nodiscard]] const void* element_payload(const vector_element& e);

enum class BitmapData { ignored, compared };
// Same element by the comparison of the difference steps.
[[nodiscard]] bool same_element(const vector_element& a, const vector_element& b, BitmapData data);
// Kind 25 elements with the same size and bytes.
[[nodiscard]] bool same_bitmap_data(const vector_element& a, const vector_element& b);

}  // namespace qe
