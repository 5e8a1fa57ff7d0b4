// A graphic box over a hand-made element array, with the payload blocks its
// names and texts refer to.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"

namespace qe::test {

inline vector_element el(int code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0, int32_t v1 = 0, int32_t v2 = 0) {
  return vector_element{static_cast<uint8_t>(code), p1, p2, p3, v1, v2};
}
inline int32_t halves(int32_t high, int32_t low) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xffff));
}

class GboxTest : public ::testing::Test {
 protected:
  void TearDown() override {
    mem_inject_failures(0);
    free_gbox_items(&box_);
    for (int32_t h : handles_) {
      qe_free(qe_vector_handle_ptr(h));
      qe_vector_handle_remove(h);
    }
    error_word = 0;
  }
  int32_t payload(const void* bytes, size_t n) {
    void* block = qe_alloc(static_cast<long>(n));
    std::memcpy(block, bytes, n);
    handles_.push_back(qe_vector_handle_add(block));
    return handles_.back();
  }
  vector_element name(const std::string& text, int32_t v2 = 0) {
    return el(kVName, 0, 0, 0, payload(text.c_str(), text.size() + 1), v2);
  }
  vector_element textw(const std::u16string& text, uint8_t colour = 0) {
    return el(kVTextW, colour, 0, 0, payload(text.c_str(), 2 * (text.size() + 1)));
  }
  // An animatable element: reference, name and mode, naming the figure after them.
  void animatable(std::vector<vector_element>& e, const std::string& n, int8_t number, int32_t min, int32_t max,
                  int32_t first, int32_t last, int32_t travel = 0, int32_t start = 0, uint8_t mode = 2) {
    e.push_back(el(kVAnimationReference, 0, 0, static_cast<uint8_t>(number), halves(min, max), halves(travel, start)));
    e.push_back(name(n));
    e.push_back(el(kVAnimateMode, mode, 0, 0, halves(first, last), halves(0, first)));
  }
  void use(std::vector<vector_element> e) {
    elements_ = std::move(e);
    box_.elements = elements_.data();
    box_.element_count = static_cast<int32_t>(elements_.size());
  }
  gbox_name_entry* entry(const char* n) {
    const int32_t i = gbox_find_name(&box_, n);
    return i < 0 ? nullptr : &box_.entries[i];
  }

  gbox_rec box_{};
  std::vector<vector_element> elements_;
  std::vector<int32_t> handles_;
};

}  // namespace qe::test
