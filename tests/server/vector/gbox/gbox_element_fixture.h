// Graphic boxes fed pointer input in this process: the elements and names a
// test builds are freed with the boxes that hold them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/standin_recording.h"
#include "server/vector/gbox/name_table.h"
#include "tests/server/forms/press_fixture.h"

namespace qe::test {

// Element kinds (the element list header's helpers clash with the event header's).
inline constexpr int kVPos = 0, kVRect = 2, kVName = 37, kVAnimationReference = 38, kVAnimateMode = 45;

class GboxElements : public Pressing {
 protected:
  void SetUp() override {
    Pressing::SetUp();
    standin_recording() = false;  // the box's own procedure, not the dispatch's double
  }
  void TearDown() override {
    for (int32_t n : {11, 12})
      if (obj(n) && rec(n)) {
        free_gbox_items(rec(n));
        rec(n)->elements = nullptr, rec(n)->element_count = 0;
      }
    for (int32_t h : handles_) {
      qe_free(qe_vector_handle_ptr(h));
      qe_vector_handle_remove(h);
    }
    Pressing::TearDown();
  }
  gbox_rec* rec(int32_t n = 11) { return gbox_of_object(obj(n)); }
  static vector_element el(int code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0, int32_t v1 = 0, int32_t v2 = 0) {
    return vector_element{static_cast<uint8_t>(code), p1, p2, p3, v1, v2};
  }
  static int32_t halves(int32_t high, int32_t low) {
    return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xffff));
  }
  // A NAME element whose text block is freed with the fixture.
  vector_element name(const std::string& text, int32_t v2) {
    void* block = qe_alloc(static_cast<long>(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    handles_.push_back(qe_vector_handle_add(block));
    return el(kVName, 0, 0, 0, handles_.back(), v2);
  }

  std::vector<int32_t> handles_;
};

}  // namespace qe::test
