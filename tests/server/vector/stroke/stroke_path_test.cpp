// One-pixel paths as coverage pixels, and the anti-aliased frame corners made from them.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/core/memory.h"
#include "server/render/corner_lists.h"
#include "server/vector/stroke/stroke_path.h"

namespace qe::test {
namespace {

std::map<std::pair<int, int>, int> traced(std::vector<path_point> p) {
  int32_t n = -1;
  coverage_pixel* px = stroke_path(p.data(), int32_t(p.size()), &n);
  std::map<std::pair<int, int>, int> at;
  for (int32_t i = 0; i < n; ++i) at[{px[i].x, px[i].y}] += px[i].alpha;
  mem_free(px);
  return at;
}

TEST(StrokePath, LinesShareEachColumnBetweenTwoRows) {
  struct Case {
    const char* name;
    int32_t y;        // 1/256 pixel
    int top, bottom;  // expected coverage of rows 2 and 3 in every whole column
  } cases[] = {
      {"through the pixel middles", 2 * 256 + 128, 255, 0},
      {"on the row border", 3 * 256, 128, 127},
      {"a quarter below the border", 3 * 256 - 64, 191, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto at = traced({path_point{2 * 256, c.y}, path_point{12 * 256, c.y}});
    for (int x = 3; x < 11; ++x) {
      const auto top = at.find({x, 2}), bottom = at.find({x, 3});
      EXPECT_EQ(top == at.end() ? 0 : top->second, c.top) << x;
      EXPECT_EQ(bottom == at.end() ? 0 : bottom->second, c.bottom) << x;
    }
    for (const auto& [p, coverage] : at) EXPECT_TRUE(p.second == 2 || p.second == 3) << p.first << "," << p.second;
  }
}

TEST(StrokePath, TooFewPointsAndFailedMemoryGiveNothing) {
  const path_point one[] = {{256, 256}};
  int32_t n = -1;
  EXPECT_EQ(stroke_path(one, 1, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(traced({path_point{300, 300}, path_point{300, 300}, path_point{300, 300}}).empty())
      << "zero-length segments have no cells";
  const path_point line[] = {{0, 0}, {40 * 256, 7 * 256}};
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(stroke_path(line, 2, &n), nullptr);
  mem_inject_failures(0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Sarvint9: calloc(size="), std::string::npos);
  EXPECT_EQ(n, 0);
}

// A smooth corner's flat half, edge row included: each column's arc pixel and its
// partners one step across sit on adjacent rows and add up to one pixel's worth (within
// rounding), and the edge row's last pixel is whole.
TEST(StrokePath, SmoothCornersShareEachColumnOfTheirFlatHalf) {
  for (int32_t style : {3, 8, 23}) {
    SCOPED_TRACE(style);
    const corner_list* l = smooth_corner_list(style);
    ASSERT_NE(l, nullptr);
    std::map<std::pair<int, int>, int> at;
    for (int32_t i = 0; i < l->count; ++i) at[{l->points[i].column, l->points[i].row}] += l->points[i].coverage;
    EXPECT_GE(at[std::make_pair(int(style), 0)], 250);
    for (int c = style; c > (style + 1) / 2 + 1; --c) {
      int sum = 0, low = 1000, high = -1, pixels = 0;
      for (const auto& [p, coverage] : at) {
        if (p.first != c) continue;
        EXPECT_LE(coverage, 255);
        sum += coverage, ++pixels, low = std::min(low, p.second), high = std::max(high, p.second);
      }
      EXPECT_NEAR(sum, 255, 2) << c;
      EXPECT_EQ(high - low + 1, pixels) << c << ": rows next to each other";
    }
  }
}

}  // namespace
}  // namespace qe::test
