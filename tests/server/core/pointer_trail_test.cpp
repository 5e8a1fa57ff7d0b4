// The pointer trail: allocated once, trimmed for long swipes, released after
// the heap check.
#include "server/core/pointer_trail.h"

#include <gtest/gtest.h>

namespace qe {
namespace {

class PointerTrailTest : public ::testing::Test {
 protected:
  void TearDown() override { free_pointer_trail(); }
  void fill(int32_t n) {
    PointerTrail& t = pointer_trail();
    for (int32_t i = 0; i < n; ++i) t.samples[i] = trail_sample{i, -i, 0, 0x8000FE, 0, 10 * i, 0};
    t.count = n;
  }
};

TEST_F(PointerTrailTest, AllocatedOnceAndReleasedWithItsCount) {
  ASSERT_TRUE(alloc_pointer_trail());
  trail_sample* first = pointer_trail().samples;
  ASSERT_TRUE(alloc_pointer_trail());
  EXPECT_EQ(pointer_trail().samples, first);
  fill(kTrailSamples);
  EXPECT_EQ(trail_at(kTrailSamples - 1)->x, kTrailSamples - 1);
  EXPECT_EQ(trail_at(kTrailSamples), nullptr);
  EXPECT_EQ(trail_at(-1), nullptr);
  free_pointer_trail();
  EXPECT_EQ(pointer_trail().samples, nullptr);
  EXPECT_EQ(pointer_trail().count, 0);
  EXPECT_EQ(trail_at(0), nullptr);
}

TEST_F(PointerTrailTest, ALongSwipeKeepsItsLastSamplesAtEighty) {
  ASSERT_TRUE(alloc_pointer_trail());
  fill(95);
  trim_pointer_trail(80, 5);
  EXPECT_EQ(pointer_trail().count, 85);
  EXPECT_EQ(trail_at(80)->x, 90);
  EXPECT_EQ(trail_at(84)->x, 94);
  fill(3);
  trim_pointer_trail(80, 5);  // fewer samples than asked: unchanged
  EXPECT_EQ(pointer_trail().count, 3);
}

TEST_F(PointerTrailTest, APointerTheHeapRefusesIsNotFreed) {
  static trail_sample not_from_the_heap[4];
  pointer_trail().samples = not_from_the_heap;
  pointer_trail().count = 2;
  free_pointer_trail();  // reported, left alone
  EXPECT_EQ(pointer_trail().samples, nullptr);
  EXPECT_EQ(pointer_trail().count, 0);
}

}  // namespace
}  // namespace qe
