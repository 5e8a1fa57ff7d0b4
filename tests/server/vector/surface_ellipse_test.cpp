// Ellipses in the box of a surface: small outlines drawn directly from lines and the circle
// pixel table, everything else handed to the figure renderer as an ellipse figure.
#include <set>
#include <string>
#include <utility>

#include "server/objects/lookup.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/surface_ellipse.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

Pixels join(std::initializer_list<Pixels> parts) {
  Pixels p;
  for (const Pixels& q : parts) p.insert(q.begin(), q.end());
  return p;
}

class SurfaceEllipse : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    vector_object_calls = 0;
  }
  void TearDown() override {
    clear_state_flag(208);
    current_cache_pair = server_cache_pair = cache_pair{};
    RasterTest::TearDown();
  }
};

TEST(CirclePixelTable, CountsAndTellingRows) {
  const int32_t counts[32] = {0,  1,  4,  4,  8,  12, 16, 16, 20, 20, 24, 28, 32, 32, 36, 40,
                              44, 44, 48, 52, 52, 56, 60, 64, 64, 68, 72, 76, 76, 80, 80, 84};
  for (int d = 0; d < 32; ++d) {
    const circle_pixels& t = circle_pixel_table[d];
    ASSERT_EQ(t.count, counts[d]) << d;
    Pixels seen;
    for (int i = 0; i < t.count; ++i) {
      EXPECT_TRUE(t.xy[i][0] >= 0 && t.xy[i][0] < d && t.xy[i][1] >= 0 && t.xy[i][1] < d) << d;
      seen.insert({t.xy[i][0], t.xy[i][1]});
    }
    EXPECT_EQ(int(seen.size()), t.count) << "no pixel twice, d = " << d;
  }
  auto rows = [](int d) {
    Pixels p;
    for (int i = 0; i < circle_pixel_table[d].count; ++i)
      p.insert({circle_pixel_table[d].xy[i][0], circle_pixel_table[d].xy[i][1]});
    return p;
  };
  EXPECT_EQ(rows(1), (Pixels{{0, 0}}));
  EXPECT_EQ(rows(2), (Pixels{{1, 1}, {1, 0}, {0, 0}, {0, 1}}));
  EXPECT_EQ(rows(3), (Pixels{{1, 2}, {2, 1}, {1, 0}, {0, 1}}));
  EXPECT_EQ(rows(5), (Pixels{{2, 4}, {3, 4}, {4, 3}, {4, 2}, {4, 1}, {3, 0}, {2, 0}, {1, 0}, {0, 1}, {0, 2},
                             {0, 3}, {1, 4}}));
}

TEST_F(SurfaceEllipse, SmallOutlinesAreDrawnDirectly) {
  auto table = [](int32_t x, int32_t y, int d) {
    Pixels p;
    for (int i = 0; i < circle_pixel_table[d].count; ++i)
      p.insert({x + circle_pixel_table[d].xy[i][0], y + circle_pixel_table[d].xy[i][1]});
    return p;
  };
  struct Case {
    const char* name;
    int32_t x, y, w, h;
    Pixels want;
  } cases[] = {
      {"2 x 1: the table of diameter 2", 4, 4, 2, 1, block(4, 5, 4, 5)},
      {"10 x 10: the table's 24 pixels", 3, 2, 10, 10, table(3, 2, 10)},
      {"negative sizes", 12, 11, -10, -10, table(3, 2, 10)},
      {"1 x 5: one column", 6, 1, 1, 5, block(6, 6, 1, 5)},
      {"2 x 4: two columns", 6, 1, 2, 4, block(6, 7, 1, 4)},
      {"3 x 20: three columns, c = 3", 5, 1, 3, 20,
       join({block(5, 5, 4, 17), block(6, 6, 1, 3), block(6, 6, 18, 20), block(7, 7, 4, 17)})},
      {"7 x 1: one row", 2, 3, 7, 1, block(2, 8, 3, 3)},
      {"6 x 2: two rows", 2, 3, 6, 2, block(2, 7, 3, 4)},
      {"25 x 3: three rows, c = 3", 1, 5, 25, 3,
       join({block(4, 22, 5, 5), block(1, 3, 6, 6), block(23, 25, 6, 6), block(4, 22, 7, 7)})},
      {"3 x 3: the table of diameter 3", 8, 8, 3, 3, table(8, 8, 3)},
      {"1 x 1: one pixel", 8, 8, 1, 1, block(8, 8, 8, 8)},
  };
  for (int bits : {8, 32})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(bits) + " bits");
      TestSurface s(bits, 32, 32);
      s.d.color = 1;
      s.set_mode(kModeCopy);
      EXPECT_EQ(surface_ellipse(&s.d, c.x, c.y, c.w, c.h, 0, 0, -1, -1), 1);
      EXPECT_EQ(lit(s), c.want);
      EXPECT_EQ(vector_object_calls, 0);
      EXPECT_TRUE(s.guard_intact());
    }
}

TEST_F(SurfaceEllipse, OtherBoxesBecomeEllipseFigures) {
  TestSurface s(32, 64, 64);
  s.d.color = 0x11223300;
  s.set_mode(kModeXor);
  // A box's pair with one outline of another size in it, and an empty server-wide pair.
  current_cache_pair = cache_pair{};
  const path_point ring[12] = {};
  const int32_t other[4] = {0, 0, 5000, 5000};
  ellipse_cache_store(other, 0, 0, 0, ring, 12);
  const cache_pair own = current_cache_pair;
  server_cache_pair = cache_pair{};
  ASSERT_EQ(surface_ellipse(&s.d, 5, 6, 11, 10, 0, 0, -1, -1), 1);
  ASSERT_EQ(vector_object_calls, 1);
  const VectorObjectCall& c = vector_object_last;
  EXPECT_EQ(c.d, &s.d);
  EXPECT_EQ(c.kind, 14);
  ASSERT_EQ(c.count, 3);
  EXPECT_EQ(c.points[0].x, 5);
  EXPECT_EQ(c.points[0].y, 6);
  EXPECT_EQ(c.points[1].x, 15);
  EXPECT_EQ(c.points[1].y, 15);
  EXPECT_EQ(c.points[2].x, 0);
  EXPECT_EQ(c.points[2].y, 0);
  EXPECT_EQ(c.style.view_zoom_num, 256);
  EXPECT_EQ(c.style.view_zoom_den, 1);
  EXPECT_EQ(c.style.zoom_x_num * c.style.zoom_y_num * c.style.stretch_num, 1);
  EXPECT_EQ(c.style.zoom_x_den * c.style.zoom_y_den * c.style.stretch_den, 1);
  EXPECT_EQ(c.style.flags, kStyleOutline);  // no colours: the outline in the surface's colour
  EXPECT_EQ(c.style.pen.index, 0x11223300);
  EXPECT_EQ(c.style.fill_mode, kModeXor);
  EXPECT_EQ(c.style.pen_mode, kModeXor);
  EXPECT_EQ(c.style.text_mode, kModeXor);
  // The server-wide pair during the call, the box's own pair afterwards.
  EXPECT_EQ(c.pair.ellipse_cache, nullptr);
  EXPECT_EQ(current_cache_pair.ellipse_cache, own.ellipse_cache);
  EXPECT_EQ(current_cache_pair.ellipse_count, 1);
  ASSERT_EQ(server_cache_pair.ellipse_count, 1);
  const auto* kept = static_cast<const ellipse_cache_entry*>(server_cache_pair.ellipse_cache);
  EXPECT_EQ(kept->width, 10 * 256 + 256);
  EXPECT_EQ(kept->height, 9 * 256 + 256);
  // The outline of the box 5..15 x 6..15 in xor: its four extremes and nothing inside.
  const Pixels p = lit(s);
  for (const auto& at : {std::pair{5, 10}, std::pair{15, 10}, std::pair{10, 6}, std::pair{10, 15}})
    EXPECT_EQ(p.count(at), 1u) << at.first << "," << at.second;
  EXPECT_EQ(p.count({10, 10}), 0u);
  for (const auto& q : p) EXPECT_TRUE(q.first >= 5 && q.first <= 15 && q.second >= 6 && q.second <= 15);
  free_block_cache(static_cast<block_cache_entry*>(current_cache_pair.ellipse_cache), current_cache_pair.ellipse_count);
  free_block_cache(static_cast<block_cache_entry*>(server_cache_pair.ellipse_cache), server_cache_pair.ellipse_count);
  server_cache_pair = cache_pair{};
}

TEST_F(SurfaceEllipse, ColoursArcsPensAndSmoothingChooseTheFigure) {
  struct Case {
    const char* name;
    int32_t w, h, start, sweep, fill, pen, line_width;
    bool aa;
    uint32_t flags;
    int32_t fill_index, pen_index;
  } cases[] = {
      {"fill only", 10, 10, 0, 0, 5, -1, 1, false, kStyleFill, 5, 0},
      {"fill and pen", 10, 10, 0, 0, 5, 6, 1, false, kStyleFill | kStyleOutline, 5, 6},
      {"pen only", 10, 10, 0, 0, -1, 6, 1, false, kStyleOutline, 0, 6},
      {"an arc", 10, 10, 1000, 90000, -1, -1, 1, false, kStyleOutline, 0, 9},
      {"a wide pen", 10, 10, 0, 0, -1, -1, 2, false, kStyleOutline, 0, 9},
      {"smoothing on a 32-bit surface", 10, 10, 0, 0, -1, -1, 1, true, kStyleOutline, 0, 9},
      {"40 x 40", 40, 40, 0, 0, -1, -1, 1, false, kStyleOutline, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface s(32, 64, 64);
    s.d.color = 9;
    s.d.line_width = c.line_width;
    s.set_mode(kModeCopy);
    if (c.aa) set_state_flag(208);
    else clear_state_flag(208);
    vector_object_calls = 0;
    ASSERT_EQ(surface_ellipse(&s.d, 1, 2, c.w, c.h, c.start, c.sweep, c.fill, c.pen), 1);
    ASSERT_EQ(vector_object_calls, 1);
    const VectorObjectCall& v = vector_object_last;
    EXPECT_EQ(v.style.flags, c.flags);
    EXPECT_EQ(v.style.fill.index, c.fill_index);
    EXPECT_EQ(v.style.pen.index, c.pen_index);
    EXPECT_EQ(v.points[2].x, c.start);
    EXPECT_EQ(v.points[2].y, c.sweep);
    EXPECT_FALSE(lit(s).empty());
  }
  // Smoothing does not matter on 8-bit surfaces.
  set_state_flag(208);
  TestSurface s8(8, 16, 16);
  s8.d.color = 1;
  s8.set_mode(kModeCopy);
  vector_object_calls = 0;
  EXPECT_EQ(surface_ellipse(&s8.d, 0, 0, 10, 10, 0, 0, -1, -1), 1);
  EXPECT_EQ(vector_object_calls, 0);
  EXPECT_EQ(int(lit(s8).size()), 24);
}

TEST_F(SurfaceEllipse, EmptyBoxesDrawNothing) {
  TestSurface s(8, 16, 16);
  s.d.color = 1;
  s.set_mode(kModeCopy);
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {0, 0}, {INT32_MIN, 4}}) {
    EXPECT_EQ(surface_ellipse(&s.d, 2, 2, w, h, 0, 0, -1, -1), 0);
  }
  EXPECT_EQ(surface_ellipse(nullptr, 2, 2, 4, 4, 0, 0, -1, -1), 0);
  EXPECT_EQ(lit(s), Pixels{});
  EXPECT_EQ(vector_object_calls, 0);
  // Partly outside the surface: clipped by the writers.
  EXPECT_EQ(surface_ellipse(&s.d, -3, 12, 8, 8, 0, 0, -1, -1), 1);
  EXPECT_TRUE(s.guard_intact());
}

}  // namespace
}  // namespace qe::test
