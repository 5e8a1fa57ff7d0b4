// Edge cells of anti-aliased edges and the scratch pool that holds them.
#include <gtest/gtest.h>

#include "server/core/memory.h"
#include "server/vector/edge_cells.h"
#include "server/vector/scratch.h"

namespace qe::test {
namespace {

path_point pt(int32_t x, int32_t y, uint8_t mark = 0) {
  path_point p{};
  p.x = x, p.y = y, p.subpath_flags = mark;
  return p;
}

TEST(EdgeCells, TheCoverageTable) {
  struct Case {
    int i;
    uint8_t c, vertical, horizontal;
  } cases[] = {{0, 127, 0x80, 0x20}, {1, 128, 0x80, 0x20}, {127, 253, 0x80, 0x20}, {128, 255, 0, 0},
               {129, 253, 0x40, 0x10}, {200, 183, 0x40, 0x10}, {255, 128, 0x40, 0x10}};
  for (const Case& c : cases) {
    EXPECT_EQ(coverage_table[c.i][0], c.c) << c.i;
    EXPECT_EQ(coverage_table[c.i][1], c.vertical) << c.i;
    EXPECT_EQ(coverage_table[c.i][2], c.horizontal) << c.i;
    EXPECT_EQ(coverage_table[c.i][3], 0) << c.i;
  }
}

TEST(EdgeCells, WholeColumnsOfAHorizontalEdge) {
  edge_cell cells[16];
  const path_point a = pt(0, 0, 0x0C), b = pt(1024, 0);
  ASSERT_EQ(trace_segment(&a, &b, cells, 0), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cells[i].x, i);
    EXPECT_EQ(cells[i].y, 0);
    EXPECT_EQ(cells[i].weight, 255);
    EXPECT_EQ(cells[i].coverage, 127);
    EXPECT_EQ(cells[i].kind, kPartnerAbove);
    EXPECT_EQ(cells[i].mark, 0x0C);
  }
}

TEST(EdgeCells, PartialFirstAndLastCells) {
  edge_cell cells[16];
  const path_point a = pt(128, 300), b = pt(1100, 300);
  const int n = trace_segment(&a, &b, cells, 0);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(cells[0].x, 0);
  EXPECT_EQ(cells[0].weight, 127);
  EXPECT_EQ(cells[1].x, 1);
  EXPECT_EQ(cells[3].x, 3);
  EXPECT_EQ(cells[4].x, 4);
  EXPECT_EQ(cells[4].weight, 76);
  EXPECT_EQ(cells[0].y, 1);
  EXPECT_EQ(cells[0].coverage, coverage_table[300 - 256][0]);
  // Leftwards the first cell takes the fraction itself.
  const path_point c = pt(1152, 300), d = pt(0, 300);
  ASSERT_EQ(trace_segment(&c, &d, cells, 0), 5);
  EXPECT_EQ(cells[0].x, 4);
  EXPECT_EQ(cells[0].weight, 128);
  EXPECT_EQ(cells[4].x, 0);
  EXPECT_EQ(cells[4].weight, 255);
}

TEST(EdgeCells, VerticalEdgesStepByRows) {
  edge_cell cells[16];
  const path_point a = pt(2688, 512), b = pt(2688, 2304);  // x 10.5, y 2 .. 9
  ASSERT_EQ(trace_segment(&a, &b, cells, 0), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(cells[i].x, 10);
    EXPECT_EQ(cells[i].y, 2 + i);
    EXPECT_EQ(cells[i].coverage, 255);
    EXPECT_EQ(cells[i].kind, 0);
  }
  edge_cell one;
  EXPECT_EQ(cell_at(2600, 700, 99, 3, &one), 1);
  EXPECT_EQ(one.x, 10);
  EXPECT_EQ(one.y, 2);
  EXPECT_EQ(one.coverage, coverage_table[40][0]);
  EXPECT_EQ(one.kind, kPartnerLeft);
}

TEST(EdgeCells, EdgesMeetingInsideAPixelMerge) {
  edge_cell cells[16];
  const path_point a = pt(0, 100), b = pt(128, 100), c = pt(200, 100);
  int n = trace_segment(&a, &b, cells, 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(cells[0].weight, 128);
  EXPECT_EQ(trace_segment(&b, &c, cells, n), 0);
  EXPECT_EQ(cells[0].weight, 200);
  EXPECT_EQ(cells[0].coverage, coverage_table[100][0]);
  // The sum stops at 255.
  const path_point d = pt(0, 100), e = pt(240, 100), f = pt(600, 100);
  n = trace_segment(&d, &e, cells, 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(trace_segment(&e, &f, cells, n), 2);
  EXPECT_EQ(cells[0].weight, 255);
  EXPECT_EQ(cells[1].x, 1);
}

TEST(EdgeCells, ZeroLengthAddsNothing) {
  edge_cell cells[2];
  const path_point a = pt(77, 77);
  EXPECT_EQ(trace_segment(&a, &a, cells, 0), 0);
}

TEST(EdgeCells, FarEdgesStayWithinTheirRoom) {
  const path_point a = pt(-(1 << 30), 5), b = pt(-(1 << 30) + 256 * 40 + 17, 900);
  std::vector<edge_cell> cells(40 + 3);
  const int n = trace_segment(&a, &b, cells.data(), 0);
  EXPECT_LE(n, 43);
  EXPECT_GE(n, 40);
}

class ScratchPool : public ::testing::Test {
 protected:
  void TearDown() override { release_scratch_buffer(-1, nullptr); }
};

TEST_F(ScratchPool, ASlotsBlockComesBackWhileLargeEnough) {
  reset_scratch_pool();
  void* a = scratch_buffer(0, 1000);
  ASSERT_NE(a, nullptr);
  release_scratch_buffer(0, a);
  EXPECT_EQ(scratch_buffer(0, 500), a);
  release_scratch_buffer(0, a);
  void* b = scratch_buffer(0, 5000);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(scratch_pool[0].block, b);
  EXPECT_EQ(scratch_pool[0].size, 5000);
  release_scratch_buffer(0, b);
}

TEST_F(ScratchPool, ABusySlotHandsOutASeparateBlock) {
  reset_scratch_pool();
  void* a = scratch_buffer(3, 64);
  void* b = scratch_buffer(3, 64);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  release_scratch_buffer(3, b);  // freed, not kept
  EXPECT_EQ(scratch_pool[3].block, a);
  EXPECT_TRUE(scratch_pool[3].in_use);
  release_scratch_buffer(3, a);
  EXPECT_FALSE(scratch_pool[3].in_use);
}

TEST_F(ScratchPool, SlotMinusOneEndsThePool) {
  reset_scratch_pool();
  void* a = scratch_buffer(1, 64);
  release_scratch_buffer(-1, nullptr);
  EXPECT_EQ(scratch_pool, nullptr);
  void* b = scratch_buffer(1, 64);
  ASSERT_NE(b, nullptr);
  (void)a;
  release_scratch_buffer(1, b);  // a plain block, freed
}

TEST_F(ScratchPool, FailuresAreReported) {
  reset_scratch_pool();
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(scratch_buffer(2, 100), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sarvint9: calloc(size=100) failed\n");
  EXPECT_EQ(scratch_pool[2].block, nullptr);
  void* a = scratch_buffer(2, 100);
  EXPECT_NE(a, nullptr);
  release_scratch_buffer(2, a);
}

}  // namespace
}  // namespace qe::test
