// A library that QeLibGen generated at build time (compiled as C with the
// project's warnings, pointer and declaration warnings as errors) and linked
// into this test: its lookup, expansion and count.
#include <gtest/gtest.h>

#include <string>

#include "library/core/heap.h"
#include "tests/support/fixtures.h"

extern "C" {
long qe_get_rsclib_cnt(void);
void* qe_get_rsclib_data(char*, long, long*, long*, void*);
}

namespace qe::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes component(const std::string& name) { return read_file(fixture("tools/QeLibGen/fixtures/" + name)); }

void* lookup(const std::string& name, long expand, long* size = nullptr, long* stored = nullptr, void* data = nullptr) {
  std::string copy = name;
  return qe_get_rsclib_data(copy.data(), expand, size, stored, data);
}

Bytes bytes_at(const void* p, long n) {
  const auto* b = static_cast<const uint8_t*>(p);
  return Bytes(b, b + n);
}

TEST(LibGenGenerated, LookupByExactAndTrailingName) {
  EXPECT_EQ(qe_get_rsclib_cnt(), 10);
  struct Case {
    const char* request;
    const char* component;  // nullptr: not found
  } cases[] = {
      {"b.txt", "x/ab.txt"},   // the trailing part of a longer name
      {"ab.txt", "x/ab.txt"},
      {"pq.txt", nullptr},     // longer than the entry q.txt
      {"q.txt", "q.txt"},
      {"e.txt", "e.txt"},      // the exact name wins over long/e.txt before it
      {"g/e.txt", "long/e.txt"},
      {"", "x/ab.txt"},        // every name ends with the empty one
  };
  for (const Case& c : cases) {
    long size = -1;
    const void* p = lookup(c.request, 0, &size);
    if (!c.component) {
      EXPECT_EQ(p, nullptr) << c.request;
      continue;
    }
    ASSERT_NE(p, nullptr) << c.request;
    EXPECT_EQ(bytes_at(p, size), component(c.component)) << c.request;
  }
  EXPECT_EQ(lookup(std::string(256, 'e') + ".txt", 0), nullptr);
  EXPECT_EQ(lookup(std::string(256, 'x'), 0), nullptr);
  EXPECT_EQ(qe_get_rsclib_data(nullptr, 0, nullptr, nullptr, nullptr), nullptr);
}

TEST(LibGenGenerated, CompressedEntryExpandsOrComesBackStored) {
  const Bytes original = component("big.txt");
  long size = 0, stored = 0;
  void* block = lookup("big.txt", 1, &size, &stored);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, long(original.size()));
  EXPECT_LT(stored, size);
  EXPECT_EQ(bytes_at(block, size), original);
  qe_free(block);

  const void* in_place = lookup("big.txt", 0, &size, &stored);
  ASSERT_NE(in_place, nullptr);
  EXPECT_EQ(static_cast<const uint8_t*>(in_place)[0], 0x1F);
  EXPECT_EQ(lookup("big.txt", 0), in_place);

  // Into a buffer of the caller.
  Bytes buffer(original.size());
  EXPECT_EQ(lookup("big.txt", 1, nullptr, nullptr, buffer.data()), buffer.data());
  EXPECT_EQ(buffer, original);
  // A plain entry asked for expansion comes back in place.
  const void* plain = lookup("q.txt", 1, &size, &stored);
  EXPECT_EQ(size, stored);
  EXPECT_EQ(bytes_at(plain, size), component("q.txt"));
}

}  // namespace
}  // namespace qe::test
