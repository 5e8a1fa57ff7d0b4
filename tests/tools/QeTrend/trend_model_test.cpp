// The trend demonstration's computations: the line curve, the 3D bar chart,
// random samples, colour tables, the zoom stack and the geometry record.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tools/QeTrend/trend_model.h"

using namespace qe::trend;

namespace {

vector_element el(uint8_t kind, int p1, int p2, int p3, int32_t x, int32_t y) {
  vector_element e{};
  e.code = kind;
  e.p1 = uint8_t(p1);
  e.p2 = uint8_t(p2);
  e.p3 = uint8_t(p3);
  e.value1 = x;
  e.value2 = y;
  return e;
}

::testing::AssertionResult same(const std::vector<vector_element>& got, const std::vector<vector_element>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " elements, expected " << want.size();
  for (size_t i = 0; i < got.size(); ++i) {
    const vector_element &g = got[i], &w = want[i];
    if (g.code != w.code || g.p1 != w.p1 || g.p2 != w.p2 || g.p3 != w.p3 || g.value1 != w.value1 ||
        g.value2 != w.value2)
      return ::testing::AssertionFailure()
             << "element " << i << ": kind " << int(g.code) << " " << int(g.p1) << "/" << int(g.p2) << "/"
             << int(g.p3) << " (" << g.value1 << ", " << g.value2 << "), expected kind " << int(w.code) << " "
             << int(w.p1) << "/" << int(w.p2) << "/" << int(w.p3) << " (" << w.value1 << ", " << w.value2 << ")";
  }
  return ::testing::AssertionSuccess();
}

std::vector<vector_element> sent(const TrendCurve& c, int count) {
  return std::vector<vector_element>(c.elements.begin(), c.elements.begin() + count);
}

TEST(TrendCurve, GrowsThenScrolls) {
  TrendCurve c;
  std::vector<vector_element> want{el(0, 0, 0, 0, 0, 0)};
  for (int k = 1; k <= 98; ++k) {
    const int count = trend_add_point(c, k % 101, 11);
    want.push_back(el(1, 11, 0, 0, k + 1, k % 101));
    ASSERT_TRUE(same(sent(c, count), want)) << "sample " << k;
  }
  // The 99th: the move at (0, 0) goes, sample 1 becomes the move at x 0.
  const int count = trend_add_point(c, 77, 11);
  want = {el(0, 11, 0, 0, 0, 1)};
  for (int x = 1; x <= 97; ++x) want.push_back(el(1, 11, 0, 0, x, x + 1));
  want.push_back(el(1, 11, 0, 0, 99, 77));
  EXPECT_TRUE(same(sent(c, count), want));
  for (int k = 0; k < 500; ++k) ASSERT_EQ(trend_add_point(c, 50, 11), 99);
  EXPECT_EQ(c.elements[0].code, 0);
  EXPECT_EQ(c.elements[0].value1, 0);
  EXPECT_EQ(c.elements[98].value1, 99);
}

TEST(TrendCurve, RecolourChangesOnlyLinePoints) {
  TrendCurve c;
  for (int k = 0; k < 5; ++k) trend_add_point(c, k, 11);
  trend_recolour(c, 4);
  EXPECT_EQ(c.elements[0].code, 0);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(c.elements[size_t(i)].p1, 4) << i;
}

// The bar chart of the program: 3 series of 20 bars, maximum 100, height lines every 20.
std::vector<vector_element> hand_made_bars(const std::vector<int>& values, const std::array<int, 3>& colours, int f) {
  constexpr int W = 50, H = 25, D = 75, L = 1075, gap = 5;
  std::vector<vector_element> e;
  auto move = [&](int x, int y) { e.push_back(el(0, 0, 0, 0, x, y)); };
  auto line = [&](int x, int y) { e.push_back(el(1, f, 0, 0, x, y)); };
  move(0, 0), line(1000, 0), line(L, D), line(L, L), line(D, L), line(0, 1000), line(0, 0);
  move(0, 0), line(D, D), line(D, L);
  move(D, D), line(L, D);
  for (int B : {0, 200, 400, 600, 800}) move(0, B), line(D, D + B), line(L, D + B);
  for (int i = 0; i < 20; ++i) move(i * W, 0), line(i * W + D, D);
  for (int s = 2; s >= 0; --s) {
    const int S = s * H, k = colours[size_t(s)], top = top_shade(k), side = side_shade(k);
    for (int j = 0; j < 20; ++j) {
      const int x0 = j * W + S, h = values[size_t(s * 20 + j)] * 10;
      e.push_back(el(28, top, 1, side, x0 + gap, S + h));
      e.push_back(el(1, 0, 0, 0, x0 + W - gap, S + h));
      e.push_back(el(1, 0, 0, 0, x0 + W - gap + H, S + H + h));
      e.push_back(el(1, 0, 0, 0, x0 + gap + H, S + H + h));
      if (h == 0) continue;
      e.push_back(el(28, side, 0, side, x0 + W - gap, S));
      e.push_back(el(1, 0, 0, 0, x0 + W - gap + H, S + H));
      e.push_back(el(1, 0, 0, 0, x0 + W - gap + H, S + H + h));
      e.push_back(el(1, 0, 0, 0, x0 + W - gap, S + h));
      e.push_back(el(0, 0, 0, 0, x0 + gap, S));
      e.push_back(el(3, k, 1, side, x0 + W - gap, S + h));
    }
  }
  return e;
}

TEST(Bars3d, ThreeSeriesOfTwentyBars) {
  std::vector<int> values(60);
  for (int i = 0; i < 60; ++i) values[size_t(i)] = (i * 37) % 101;
  values[0] = 0;     // only its top face
  values[21] = 100;  // full height
  values[59] = -4;   // negative: as 0
  const std::array<int, 3> colours{1, 2, 3};
  const BarChart chart = bars3d_build(20, 100, 3, values.data(), colours.data(), 0, 20, 0x401);
  EXPECT_TRUE(chart.set_view);
  EXPECT_EQ(chart.view_size, 1075);
  values[59] = 0;
  EXPECT_TRUE(same(chart.elements, hand_made_bars(values, colours, 0)));
  // Bar 1 of series 1 (x0 = 75): its top face at height 1000 above the series' floor 25.
  bool full = false;
  for (const vector_element& e : chart.elements)
    full = full || (e.code == 28 && e.p2 == 1 && e.value1 == 80 && e.value2 == 1025);
  EXPECT_TRUE(full);
}

TEST(Bars3d, FlagsAndBadArguments) {
  const BarChart frame_only = bars3d_build(20, 100, 3, nullptr, nullptr, 7, 20, 0x400);
  EXPECT_FALSE(frame_only.set_view);
  // Frame 12, height lines 15, floor lines 40.
  EXPECT_EQ(frame_only.elements.size(), 67u);
  EXPECT_EQ(frame_only.elements[1].p1, 7);
  EXPECT_TRUE(bars3d_build(20, 100, 3, nullptr, nullptr, 0, 20, 1).elements.empty());
  EXPECT_TRUE(bars3d_build(0, 100, 3, nullptr, nullptr, 0, 20, 0x401).elements.empty());
  EXPECT_TRUE(bars3d_build(20, 0, 3, nullptr, nullptr, 0, 20, 0x401).elements.empty());
  // A height step of 0 draws no height lines instead of looping.
  EXPECT_EQ(bars3d_build(20, 100, 3, nullptr, nullptr, 0, 0, 0x400).elements.size(), 52u);
  // The buffer holds 10000 elements.
  std::vector<int> many(1000 * 12, 50);
  std::vector<int> colours(12, 1);
  EXPECT_EQ(bars3d_build(1000, 100, 12, many.data(), colours.data(), 0, 1, 0x401).elements.size(), 10000u);
}

TEST(Colours, ShadesAndSelector) {
  const struct {
    int colour, top, side;
  } shades[] = {{0, 7, 0}, {1, 9, 16}, {5, 13, 20}, {11, 24, 3}, {28, 29, 30}, {31, 28, 0}, {32, 32, 32}, {-1, -1, -1},
                {200, 200, 200}};
  for (const auto& s : shades) {
    EXPECT_EQ(top_shade(s.colour), s.top) << s.colour;
    EXPECT_EQ(side_shade(s.colour), s.side) << s.colour;
  }
  // Cell = column + row x 8.
  const struct {
    int column, row, colour;
  } cells[] = {{0, 0, 0}, {2, 1, 5}, {7, 0, 31}, {7, 3, 29}, {0, 3, 15}, {6, 2, 11}};
  for (const auto& c : cells) EXPECT_EQ(selector_colour(c.column + c.row * 8), c.colour);
  EXPECT_EQ(selector_colour(32), -1);
  EXPECT_EQ(selector_colour(-1), -1);
  const int items[][2] = {{10, 0}, {100, 1}, {1000, 2}, {50, 1}, {-1, 1}};
  for (const auto& i : items) EXPECT_EQ(interval_item(i[0]), i[1]);
}

TEST(RandomPercent, StaysWithinAHundred) {
  seed_random(12345);
  int low = 100, high = 0;
  for (int i = 0; i < 100000; ++i) {
    const int v = random_percent();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 100);
    low = std::min(low, v), high = std::max(high, v);
  }
  EXPECT_EQ(low, 0);
  EXPECT_GE(high, 99);
}

TEST(Zoom, StackDropsTheOldestBeyond100) {
  ZoomStack z;
  std::array<int, 4> v{};
  EXPECT_FALSE(z.pop(&v));
  for (int i = 0; i < 101; ++i) z.push({i, 0, 10, 10});
  EXPECT_EQ(z.depth(), 100u);
  int last = 0;
  while (z.pop(&v)) last = v[0];
  EXPECT_EQ(last, 1);
}

TEST(GeometryRecord, FiveLittleEndianWords) {
  const TrendGeometry g{64, -2, 300, 560, 0x01020304};
  const std::array<uint8_t, 20> want{64, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 0x2c, 1, 0, 0,
                                     0x30, 2, 0, 0, 4, 3, 2, 1};
  EXPECT_EQ(geometry_bytes(g), want);
  const TrendGeometry small{0, 10, 20, 300, 200};
  const auto bytes = geometry_bytes(small);
  TrendGeometry back;
  ASSERT_TRUE(read_geometry(bytes.data(), 20, &back));
  EXPECT_EQ(back.left, 10);
  EXPECT_EQ(back.bottom, 20);
  EXPECT_EQ(back.width, 300);
  EXPECT_EQ(back.height, 200);
  EXPECT_EQ(back.flags, 0);
}

TEST(GeometryRecord, RefusedRecords) {
  const struct {
    const char* what;
    size_t size;
    TrendGeometry g;
  } cases[] = {
      {"19 bytes", 19, {0, 1, 2, 300, 200}},
      {"21 bytes", 21, {0, 1, 2, 300, 200}},
      {"negative width", 20, {0, 1, 2, -300, 200}},
      {"zero height", 20, {0, 1, 2, 300, 0}},
      {"0x7FFFFFFF width", 20, {0, 1, 2, 0x7fffffff, 200}},
      {"0x7FFFFFFF height", 20, {64, 1, 2, 300, 0x7fffffff}},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 21> bytes{};
    const auto record = geometry_bytes(c.g);
    std::copy(record.begin(), record.end(), bytes.begin());
    TrendGeometry out{1, 1, 1, 1, 1};
    EXPECT_FALSE(read_geometry(bytes.data(), c.size, &out)) << c.what;
    EXPECT_EQ(out.width, 1) << c.what;
  }
}

}  // namespace
