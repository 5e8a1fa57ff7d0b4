// Hand-made element lists for the vector editor's tests.
#pragma once
#include <cstring>
#include <initializer_list>
#include <vector>

#include "editors/vecedit/vecedit_model.h"
#include "editors/vecedit/vecedit_undo.h"

namespace qe::vecedit::test {

inline vector_element el(int code, int32_t v1 = 0, int32_t v2 = 0, int p1 = 0, int p2 = 0, int p3 = 0) {
  vector_element e{};
  e.code = static_cast<uint8_t>(code);
  e.p1 = static_cast<uint8_t>(p1);
  e.p2 = static_cast<uint8_t>(p2);
  e.p3 = static_cast<uint8_t>(p3);
  e.value1 = v1;
  e.value2 = v2;
  return e;
}

inline bool same(const vector_element& a, const vector_element& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An editor state that owns a copy of the list (on the library's heap, as
// the editor's own) and gives it back at the end.
struct List {
  vecedit_state s;
  explicit List(std::vector<vector_element> elements) {
    vecedit_state_init(s);
    s.elements = vecedit_alloc_elements(static_cast<int>(elements.size()));
    if (!elements.empty()) std::memcpy(s.elements, elements.data(), elements.size() * sizeof(vector_element));
    s.count = static_cast<int>(elements.size());
  }
  ~List() { free_elements(s.elements, s.count); }
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  vector_element& operator[](int i) { return s.elements[i]; }
  std::vector<vector_element> elements() const { return {s.elements, s.elements + s.count}; }
};

}  // namespace qe::vecedit::test
