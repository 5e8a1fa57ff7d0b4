// The view arithmetic of a graphic box: zoom pairs, raster size, scaling,
// ratio reduction and the value-position mapping of named elements.
#include "server/vector/gbox/view_geometry.h"

#include <gtest/gtest.h>

#include "server/vector/gbox/element_lists.h"

namespace qe::test {
namespace {

gbox_rec zoomed(int32_t xn, int32_t xd, int32_t yn, int32_t yd, int32_t view_w = 0, int32_t view_h = 0) {
  gbox_rec b{};
  b.zoom_pairs[0] = xn, b.zoom_pairs[1] = xd, b.zoom_pairs[2] = yn, b.zoom_pairs[3] = yd;
  b.stored[kGboxViewRect + 2] = view_w;
  b.stored[kGboxViewRect + 3] = view_h;
  return b;
}

TEST(ViewGeometry, ScrollPosMapsValuesAndPositionsBothWays) {
  gbox_entry_state s{};
  s.pos_min = 0, s.pos_max = 100, s.first = 0, s.last = 10;
  s.value = 5;
  EXPECT_EQ(gbox_scroll_pos(&s, 0), 1);
  EXPECT_EQ(s.pos, 50);
  EXPECT_EQ(gbox_scroll_pos(&s, 0), 0);  // nothing changed the second time
  struct Case {
    int32_t pos, value;
  };
  // Half a step counts up; beyond the range the value holds at LAST.
  for (const Case c : {Case{54, 5}, Case{55, 6}, Case{200, 10}, Case{-50, 0}, Case{100, 10}}) {
    s.pos = c.pos;
    gbox_scroll_pos(&s, 1);
    EXPECT_EQ(s.value, c.value) << c.pos;
  }
  // FIRST = LAST = 0 takes the position range on the first mapping.
  gbox_entry_state z{};
  z.pos_min = 10, z.pos_max = 20, z.value = 15;
  gbox_scroll_pos(&z, 0);
  EXPECT_EQ(z.first, 10);
  EXPECT_EQ(z.last, 20);
  EXPECT_EQ(z.pos, 15);
  // An empty range maps nothing back.
  gbox_entry_state e{};
  e.pos = 3, e.value = 9;
  EXPECT_EQ(gbox_scroll_pos(&e, 1), 0);
  EXPECT_EQ(e.value, 9);
}

TEST(ViewGeometry, ScaleCoordTruncatesBothWays) {
  const gbox_rec b = zoomed(3, 2, 5, 1);
  EXPECT_EQ(gbox_scale_coord(&b, 10, 0), 15);
  EXPECT_EQ(gbox_scale_coord(&b, 10, 2), 6);
  EXPECT_EQ(gbox_scale_coord(&b, 7, 1), 35);
  EXPECT_EQ(gbox_scale_coord(&b, 7, 3), 1);
  // Pixel zoom leaves forward values unscaled on a magnified axis ...
  gbox_rec p = zoomed(4, 1, 4, 1, 4, 4);
  p.stored[kGboxViewType] = kViewFixedPixelSize | kViewPixelZoom;
  EXPECT_TRUE(gbox_pixel_zoom(&p));
  EXPECT_FALSE(gbox_pixel_zoom_strict(&p));
  EXPECT_EQ(gbox_scale_coord(&p, 10, 0), 10);
  // ... unless both axes are magnified under the stricter flag (pairs read 1/1 then).
  p.stored[kGboxViewType] |= kViewPixelZoomBoth;
  EXPECT_EQ(gbox_scale_coord(&p, 10, 0), 10);
  EXPECT_EQ(gbox_scale_coord(&p, 10, 2), 10);
}

TEST(ViewGeometry, ZeroDenominatorsActAsOneToOne) {
  int32_t z[4];
  for (const gbox_rec& b : {zoomed(3, 0, 2, 5), zoomed(3, 2, 2, 0), zoomed(0, 0, 0, 0)}) {
    gbox_zoom_pairs(&b, &z[0], &z[1], &z[2], &z[3]);
    EXPECT_EQ(z[0], 1);
    EXPECT_EQ(z[1], 1);
    EXPECT_EQ(z[2], 1);
    EXPECT_EQ(z[3], 1);
  }
  const gbox_rec b = zoomed(3, 0, 2, 5);
  EXPECT_EQ(gbox_scale_coord(&b, 10, 0), 10);
  EXPECT_EQ(gbox_scale_coord(&b, 10, 3), 10);
}

TEST(ViewGeometry, RasterSizeRoundsUpFromThreeQuarters) {
  struct Case {
    int32_t view, num, den, size;
  };
  // 4987 / 50 = 99.74, 399 / 4 = 99.75.
  for (const Case c : {Case{4987, 1, 50, 99}, Case{399, 1, 4, 100}, Case{200, 1, 2, 100}, Case{33, 3, 1, 99}}) {
    gbox_rec b = zoomed(c.num, c.den, c.num, c.den);
    b.stored[kGboxViewRect + 2] = b.stored[kGboxViewRect + 3] = c.view;
    int32_t w = 0, h = 0;
    gbox_raster_size_of(&b, &w, &h);
    EXPECT_EQ(w, c.size) << c.view << "/" << c.den;
    EXPECT_EQ(h, c.size) << c.view << "/" << c.den;
  }
}

// Fixed pixel size: the view words are zoom factors, the raster the whole picture at that zoom.
TEST(ViewGeometry, FixedPixelSizeRasterIsTheWholePictureZoomed) {
  struct Case {
    int32_t zoom, whole_w, whole_h, w, h;
  };
  const Case cases[] = {{1, 400, 300, 400, 300}, {0, 400, 300, 400, 300}, {2, 400, 300, 800, 600},
                        {-2, 400, 300, 200, 150}, {-4, 7, 5, 2, 1},        {-8, 7, 5, 1, 0},
                        {10, 1000000, 200000000, 10000000, 2000000000}, {10, 300000000, 1, INT32_MAX, 10}};
  for (const Case& c : cases) {
    gbox_rec b = zoomed(1, 1, 1, 1, c.zoom, c.zoom);
    b.stored[kGboxViewType] = kViewFixedPixelSize | 0x1000;
    b.stored[kGboxWholeRect + 2] = c.whole_w, b.stored[kGboxWholeRect + 3] = c.whole_h;
    int32_t w = 0, h = 0;
    gbox_raster_size_of(&b, &w, &h);
    EXPECT_EQ(w, c.w) << c.zoom << " " << c.whole_w;
    EXPECT_EQ(h, c.h) << c.zoom << " " << c.whole_h;
  }
}

TEST(ViewGeometry, ReduceRatioKeepsTheRatioWithSmallTerms) {
  struct Case {
    int32_t n, d, rn, rd;
  };
  const Case cases[] = {{5, 5, 1, 1}, {6, 3, 2, 1}, {1000, 3000, 1, 3}, {12, 18, 2, 3}, {7, 0, 1, 1}};
  for (const Case& c : cases) {
    int32_t n = c.n, d = c.d;
    EXPECT_EQ(reduce_ratio(&n, &d, 100), 1);
    EXPECT_EQ(n, c.rn) << c.n << "/" << c.d;
    EXPECT_EQ(d, c.rd) << c.n << "/" << c.d;
  }
  // Large terms lose their common part and keep the ratio to a percent.
  int32_t n = 1000003, d = 7;
  reduce_ratio(&n, &d, 10);
  EXPECT_LE(n, 1000003);
  EXPECT_NEAR(double(n) / d, 1000003.0 / 7, 1000003.0 / 7 / 100);
}

TEST(ViewGeometry, WideSizeAndCurrentPoint) {
  EXPECT_EQ(wide_size(nullptr), 0);
  EXPECT_EQ(wide_size(u""), 2);
  EXPECT_EQ(wide_size(u"abc"), 8);
  const vector_element e[] = {{0, 0, 0, 0, 1, 2}, {kVLine | 0x40, 0, 0, 0, 3, 4}, {kVFont, 0, 0, 0, 9, 9},
                              {kVLineAttr, 0, 0, 0, 9, 9}};
  int32_t x = 0, y = 0;
  EXPECT_EQ(current_point_of(e, 3, &x, &y), 1);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(current_point_of(e, 0, &x, &y), 0);
  const vector_element none[] = {{kVFont, 0, 0, 0, 0, 0}};
  EXPECT_EQ(current_point_of(none, 0, &x, &y), -1);
}

}  // namespace
}  // namespace qe::test
