// The flattened-shape cache: moved shapes found again, replacement and ageing, and the
// cache pair each graphic box keeps while its figures are drawn.
#include "server/vector/shape_cache.h"

#include <cstdint>
#include <vector>

#include "server/vector/figure_render.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_walk.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/geometry/curves.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

inline constexpr int32_t U = 256;

path_point pt(int32_t x, int32_t y, uint8_t flags = 0) {
  path_point p{x, y};
  p.flags = flags;
  return p;
}

const shape_entry* shapes() { return static_cast<const shape_entry*>(current_cache_pair.shape_cache); }

class ShapeCache : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    current_cache_pair = cache_pair{};
  }
  void TearDown() override {
    free_shape_cache(static_cast<shape_cache_entry*>(current_cache_pair.shape_cache), current_cache_pair.shape_count);
    free_block_cache(static_cast<block_cache_entry*>(current_cache_pair.ellipse_cache),
                     current_cache_pair.ellipse_count);
    current_cache_pair = cache_pair{};
    RasterTest::TearDown();
  }
  // A shape of four output points, told apart by `n`.
  static void store(int32_t n) {
    const path_point in[2] = {pt(0, 0), pt(n * U, 0)};
    const path_point out[4] = {pt(0, 0), pt(n, 0), pt(n, n), pt(0, n)};
    store_shape(nullptr, in, 2, out, 4, 0, 1, 2, 3);
  }
  static shape_entry* find(int32_t n) {
    const path_point in[2] = {pt(0, 0), pt(n * U, 0)};
    return find_shape(in, 2, 1, 2, 3);
  }
};

TEST_F(ShapeCache, MovedCurveIsFoundAndComesBackMoved) {
  // A smooth-curve path: the flattener keeps its result.
  std::vector<path_point> curve = {pt(2 * U, 2 * U, kCurvePoint), pt(12 * U, 2 * U, kCurvePoint),
                                   pt(12 * U, 12 * U, kCurvePoint), pt(2 * U, 12 * U, kCurvePoint)};
  int32_t n1 = 0, n2 = 0;
  path_point* first = flatten_path(curve.data(), 4, 1, kPathCurves, &n1);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(current_cache_pair.shape_count, 1);
  for (path_point& p : curve) p.x += 5 * U, p.y += 3 * U;
  path_point* second = flatten_path(curve.data(), 4, 1, kPathCurves, &n2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(current_cache_pair.shape_count, 1);
  EXPECT_EQ(shapes()[0].use_count, 2);
  ASSERT_EQ(n1, n2);
  for (int32_t i = 0; i < n1; ++i) {
    EXPECT_EQ(second[i].x, first[i].x + 5 * U) << i;
    EXPECT_EQ(second[i].y, first[i].y + 3 * U) << i;
  }
  mem_free(first);
  mem_free(second);
  // Another flag byte on a point is another shape.
  curve[2].flags = 0;
  EXPECT_EQ(find_shape(curve.data(), 4, 1, int32_t(kPathCurves), 1), nullptr);
}

TEST_F(ShapeCache, SeventeenthShapeReplacesAnUnusedEntryElseTheLeastUsed) {
  for (int32_t i = 1; i <= kShapeCacheEntries; ++i) store(i);
  ASSERT_EQ(current_cache_pair.shape_count, kShapeCacheEntries);
  // All used once more but the sixth (index 5): it is the least used.
  for (int32_t i = 1; i <= kShapeCacheEntries; ++i)
    if (i != 6) ASSERT_NE(find(i), nullptr);
  store(100);
  EXPECT_EQ(current_cache_pair.shape_count, kShapeCacheEntries);
  EXPECT_EQ(find(6), nullptr);
  ASSERT_NE(find(100), nullptr);
  EXPECT_EQ(shapes()[5].input[1].x, 100 * U);
  EXPECT_EQ(shapes()[0].use_count, 1);  // 2, aged by one
  EXPECT_EQ(shapes()[5].use_count, 2);  // stored, then found
}

TEST_F(ShapeCache, UnusedEntryIsTakenAtOnce) {
  for (int32_t i = 1; i <= kShapeCacheEntries; ++i) store(i);
  // Entries 3 and 7 aged below 1 by hand: the first of them is taken.
  auto* e = static_cast<shape_entry*>(current_cache_pair.shape_cache);
  e[3].use_count = 0, e[7].use_count = -1;
  store(300);
  EXPECT_EQ(e[3].input[1].x, 300 * U);
  EXPECT_EQ(e[3].use_count, 1);
  EXPECT_EQ(e[7].use_count, -2);
  EXPECT_EQ(e[0].use_count, 0);
}

TEST_F(ShapeCache, ThreeOutputPointsAreNeverKept) {
  const path_point in[2] = {pt(0, 0), pt(U, 0)};
  const path_point out[3] = {pt(0, 0), pt(1, 0), pt(1, 1)};
  store_shape(nullptr, in, 2, out, 2, 1, 1, 2, 3);
  EXPECT_EQ(current_cache_pair.shape_count, 0);
  EXPECT_EQ(find_shape(in, 2, 1, 2, 3), nullptr);
}

// Two boxes drawn in turn each keep their own outlines; the pair current before is back
// after each.
TEST_F(ShapeCache, EachBoxKeepsItsPairAcrossOtherBoxes) {
  TestSurface t(32, 64, 64);
  auto walk = [&](gbox_rec* box, int32_t w) {
    figure_style vs{};
    vs.zoom_x_num = vs.zoom_x_den = vs.zoom_y_num = vs.zoom_y_den = 1;
    vs.view_zoom_num = 256, vs.view_zoom_den = 1;
    vs.stretch_num = vs.stretch_den = 1;
    const std::vector<vector_element> e = {{kVPos, 0, 0, 0, 2, 2}, {kVEllipse, 9, 0, 0, w, 20}};
    walk_pass p;
    p.end = int32_t(e.size());
    p.surface = &t.d;
    gbox_walk_elements(box, e.data(), int32_t(e.size()), &vs, p);
  };
  gbox_rec a{}, b{};
  walk(&a, 30);
  walk(&b, 40);
  walk(&a, 30);
  EXPECT_EQ(current_cache_pair.ellipse_cache, nullptr);
  ASSERT_EQ(a.block_count, 1);
  ASSERT_EQ(b.block_count, 1);
  EXPECT_NE(a.block_cache, b.block_cache);
  const auto* ea = reinterpret_cast<const ellipse_cache_entry*>(a.block_cache);
  EXPECT_EQ(ea->use_count, 2);
  free_block_cache(a.block_cache, a.block_count);
  free_block_cache(b.block_cache, b.block_count);
  free_shape_cache(a.shape_cache, a.shape_count);
  free_shape_cache(b.shape_cache, b.shape_count);
}

}  // namespace
}  // namespace qe::test
