// A design written by the library's writer, as bytes, for design tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "library/resources/design_file.h"
#include "library/core/heap.h"

namespace qe::test {

inline std::vector<uint8_t> design_bytes(const qe_design* d, int version = 0) {
  long size = 0;
  qe_design_status st{};
  void* p = qe_design_write(d, version, &size, &st);
  EXPECT_NE(p, nullptr) << st.message;
  if (!p) return {};
  std::vector<uint8_t> out(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
  qe_free(p);
  return out;
}

}  // namespace qe::test
