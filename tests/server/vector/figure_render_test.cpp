// The figure renderer on small memory surfaces: ellipse outlines and their cache, pens and
// their pixel centres, visible rectangles, masks, and what a call leaves as it found it.
#include "server/vector/figure_render.h"

#include <cstdint>
#include <vector>

#include "library/vectors/vector.h"
#include "server/objects/lookup.h"
#include "server/render/visible_pieces.h"
#include "server/vector/figure_text.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/shape_cache.h"
#include "server/vector/stroke/end_stamps.h"
#include "tests/server/text/current_font.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

inline constexpr int32_t U = 256;
inline constexpr uint32_t kMaskPixels = 0x1000000;

path_point pt(int32_t x, int32_t y) { return path_point{x, y}; }

// A style that draws in whole 1/256 pixels without zoom: fill and pen as asked.
figure_style plain_style(int32_t fill, int32_t pen, int32_t pen_width = 256) {
  figure_style s{};
  if (fill >= 0) s.flags |= kStyleFill, s.fill.index = fill;
  if (pen >= 0) s.flags |= kStyleOutline, s.pen.index = pen;
  s.pen_width = pen_width;
  s.zoom_x_num = s.zoom_x_den = s.zoom_y_num = s.zoom_y_den = 1;
  s.view_zoom_num = s.view_zoom_den = 1;
  s.stretch_num = s.stretch_den = 1;
  return s;
}

const ellipse_cache_entry* ellipse_entries() {
  return static_cast<const ellipse_cache_entry*>(current_cache_pair.ellipse_cache);
}

class FigureRender : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    clear_state_flag(kFlagAntiAliasing);
    current_cache_pair = cache_pair{};
  }
  void TearDown() override {
    clear_state_flag(kFlagMeasureOnly);
    clear_pass_masks(nullptr);
    qe_vector_group_info_action(QE_GT_CLEAR, nullptr);
    free_block_cache(static_cast<block_cache_entry*>(current_cache_pair.ellipse_cache),
                     current_cache_pair.ellipse_count);
    free_shape_cache(static_cast<shape_cache_entry*>(current_cache_pair.shape_cache), current_cache_pair.shape_count);
    current_cache_pair = cache_pair{};
    RasterTest::TearDown();
  }
  // An ellipse of the box (x0, y0)-(x1, y1) in 1/256 pixel.
  static int ellipse(display_rec* d, figure_style* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                     int32_t start = 0, int32_t sweep = 0) {
    path_point p[3] = {pt(x0, y0), pt(x1, y1), pt(start, sweep)};
    return draw_vector_object(d, p, 3, kKindEllipse, s);
  }
};

Pixels moved(const Pixels& p, int32_t dx, int32_t dy) {
  Pixels out;
  for (const auto& q : p) out.insert({q.first + dx, q.second + dy});
  return out;
}

TEST_F(FigureRender, WholeEllipsesAreCachedUnderStartZeroAndSharedByPlace) {
  TestSurface a(32, 64, 64), b(32, 64, 64), c(32, 64, 64);
  figure_style s = plain_style(-1, 9);
  ASSERT_EQ(ellipse(&a.d, &s, 4 * U, 4 * U, 24 * U, 16 * U), 1);
  ASSERT_EQ(current_cache_pair.ellipse_count, 1);
  // Another start angle with sweep 0 is the same whole ellipse from the same entry.
  ASSERT_EQ(ellipse(&b.d, &s, 4 * U, 4 * U, 24 * U, 16 * U, 45000, 0), 1);
  ASSERT_EQ(current_cache_pair.ellipse_count, 1);
  EXPECT_EQ(ellipse_entries()[0].start, 0);
  EXPECT_EQ(ellipse_entries()[0].use_count, 2);
  EXPECT_EQ(lit(a), lit(b));
  EXPECT_FALSE(lit(a).empty());
  // The same size elsewhere: the same entry, the same pixels moved.
  ASSERT_EQ(ellipse(&c.d, &s, 30 * U, 40 * U, 50 * U, 52 * U), 1);
  EXPECT_EQ(current_cache_pair.ellipse_count, 1);
  EXPECT_EQ(lit(c), moved(lit(a), 26, 36));
}

TEST_F(FigureRender, SeventeenthEllipseReplacesTheLeastUsedAndAgesTheRest) {
  TestSurface t(32, 80, 80);
  figure_style s = plain_style(-1, 9);
  for (int32_t i = 0; i < kEllipseCacheEntries; ++i) ASSERT_EQ(ellipse(&t.d, &s, 0, 0, (10 + i) * U, 10 * U), 1);
  ASSERT_EQ(current_cache_pair.ellipse_count, kEllipseCacheEntries);
  // Every entry but the fourth used once more.
  for (int32_t i = 0; i < kEllipseCacheEntries; ++i)
    if (i != 3) ASSERT_EQ(ellipse(&t.d, &s, 0, 0, (10 + i) * U, 10 * U), 1);
  ASSERT_EQ(ellipse(&t.d, &s, 0, 0, 40 * U, 12 * U), 1);
  const ellipse_cache_entry* e = ellipse_entries();
  EXPECT_EQ(current_cache_pair.ellipse_count, kEllipseCacheEntries);
  EXPECT_EQ(e[3].width, 40 * U + 256);
  EXPECT_EQ(e[3].use_count, 1);
  for (int32_t i = 0; i < kEllipseCacheEntries; ++i)
    if (i != 3) EXPECT_EQ(e[i].use_count, 1) << i;  // 2, aged by one
}

TEST_F(FigureRender, FilledQuarterArcIsAPieWithoutTheClosedFlagAndAChordWithIt) {
  // Sweep 90,000 from 0: the quarter towards +x and +y of the box 0..40 around (20, 20).
  struct Case {
    const char* name;
    uint32_t extra_flags;
    bool centre_filled;
  } cases[] = {{"pie", 0, true}, {"chord", kStyleCurves, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface t(32, 48, 48);
    figure_style s = plain_style(12, -1);
    s.flags |= c.extra_flags;
    ASSERT_EQ(ellipse(&t.d, &s, 0, 0, 40 * U, 40 * U, 0, 90000), 1);
    const Pixels p = lit(t);
    ASSERT_FALSE(p.empty());
    // Pixels next to the centre, inside the quarter, belong to the pie alone.
    EXPECT_EQ(p.count({21, 21}) == 1, c.centre_filled);
    EXPECT_EQ(p.count({23, 23}) == 1, c.centre_filled);
    // Near the rim on the diagonal both fill.
    EXPECT_EQ(p.count({33, 33}), 1u);
    // Nothing on the far side of the centre.
    EXPECT_EQ(p.count({15, 15}), 0u);
  }
}

TEST_F(FigureRender, SnappedEllipseBelowHalfAPixelIsNotDrawn) {
  TestSurface t(32, 32, 32);
  figure_style s = plain_style(12, 9);
  // Zoomed views snap; corners 100 units apart after the view transform are too small.
  s.view_zoom_num = 2, s.view_zoom_den = 1;
  EXPECT_EQ(ellipse(&t.d, &s, 10 * U, 10 * U, 10 * U + 50, 10 * U + 50), 0);
  EXPECT_EQ(lit(t), Pixels{});
  EXPECT_EQ(current_cache_pair.ellipse_count, 0);
}

// Coverage of the pixel column 2 of a horizontal two-point wide line starting at x = 2
// pixels: even pens are placed on whole pixels in x, odd ones on pixel centres.
TEST_F(FigureRender, EvenPensTakeWholePixelOffsets) {
  struct Case {
    int32_t pen_pixels;
    bool even;
  } cases[] = {{2, true}, {3, false}, {4, true}, {5, false}, {6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pen_pixels);
    TestSurface t(8, 32, 24);
    t.d.pixel_flags |= kMaskPixels;
    figure_style s = plain_style(-1, 255, c.pen_pixels * U);
    path_point p[2] = {pt(2 * U, 10 * U), pt(20 * U, 10 * U)};
    ASSERT_EQ(draw_vector_object(&t.d, p, 2, kKindPath, &s), 1);
    EXPECT_EQ(*t.at(2, 10) == 0, c.even);
    EXPECT_GT(*t.at(10, 10), 0);
    EXPECT_EQ(s.pen_width, c.pen_pixels * U);  // put back
  }
}

TEST_F(FigureRender, TwoPointWideLinesAreQuadsUnlessTheirEndsNeedAStroke) {
  struct Case {
    int32_t line_style;
    bool stroked;
  } cases[] = {{0x202000, false}, {0x6000, true}, {0x700000, true}, {0x8000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line_style);
    free_shape_cache(static_cast<shape_cache_entry*>(current_cache_pair.shape_cache), current_cache_pair.shape_count);
    TestSurface t(32, 48, 32);
    figure_style s = plain_style(-1, 9, 4 * U);
    s.flags |= kStyleEnds;
    s.line_style = c.line_style;
    path_point p[2] = {pt(8 * U, 16 * U), pt(36 * U, 16 * U)};
    ASSERT_EQ(draw_vector_object(&t.d, p, 2, kKindPath, &s), 1);
    // A stroke goes through the shape cache; the quad is made directly.
    EXPECT_EQ(current_cache_pair.shape_count, c.stroked ? 1 : 0);
    // The quad: half the pen's width less a pixel each side of the line, whole pixels
    // in x for an even pen, along the line with its edge pixels.
    if (!c.stroked) EXPECT_EQ(lit(t), block(9, 36, 14, 17));
    else EXPECT_EQ(s.line_style & 0xf00, 0x200);  // join 0 became 0x200
  }
}

TEST_F(FigureRender, InvisibleFiguresAreSkippedOnlyWhenAsked) {
  // Only a figure that is not skipped gets as far as its shadow (a moved copy: a second call).
  TestSurface t(32, 16, 16);
  for (uint32_t draw_flags : {0u, uint32_t(kDrawSkipInvisible)}) {
    figure_style s = plain_style(12, 9);
    s.flags |= kStyleShadow;
    s.effects[0].kind = 1;
    s.fill_tr[0] = s.pen_tr[0] = 255;
    s.draw_flags = draw_flags;
    path_point p[4] = {pt(2 * U, 2 * U), pt(10 * U, 2 * U), pt(10 * U, 10 * U), pt(2 * U, 10 * U)};
    const int calls = vector_object_calls;
    EXPECT_EQ(draw_vector_object(&t.d, p, 4, kKindPath, &s), 0);
    EXPECT_EQ(vector_object_calls - calls, draw_flags ? 1 : 2) << draw_flags;
    EXPECT_EQ(lit(t), Pixels{});
  }
  // A reference word keeps a transparent part present.
  figure_style s = plain_style(12, -1);
  s.fill_tr[0] = 255, s.fill_tr[1] = 1;
  s.draw_flags = kDrawSkipInvisible;
  path_point p[3] = {pt(2 * U, 2 * U), pt(10 * U, 2 * U), pt(10 * U, 10 * U)};
  EXPECT_EQ(draw_vector_object(&t.d, p, 3, kKindPath, &s), 1);
}

TEST_F(FigureRender, AlphaOfAPart) {
  struct Case {
    const char* name;
    int32_t bits;
    uint32_t op_flags;
    bool mark;
    int32_t t;
    int16_t part_mode, surface_mode;
    int32_t alpha;
    int16_t mode;
  } cases[] = {
      {"made even", 32, 0, false, 100, 0, 0, 154, kModeAlpha},
      {"odd while marking", 32, 0, true, 100, 0, 0, 155, kModeAlpha},
      {"inverted alpha", 32, 0x20000000, false, 100, 0, 0, 100, kModeAlpha},
      {"opaque copies", 32, 0, false, 0, 0, kModeAlpha, 255, kModeCopy},
      {"pixel list keeps its mode", 32, 0, false, 100, 0, kModePixelList, 154, kModePixelList},
      {"xor part", 32, 0, false, 100, kModeXor, 0, 154, kModeXor},
      {"8-bit surfaces ignore transparency", 8, 0, false, 100, 0, 0, 255, kModeCopy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface t(c.bits, 4, 4);
    t.d.flags |= c.op_flags;
    alpha_marker_mode = c.mark;
    int16_t mode = c.surface_mode;
    EXPECT_EQ(figure_alpha(&t.d, c.t, c.part_mode, &mode), c.alpha);
    EXPECT_EQ(mode, c.mode);
  }
}

// Three visible pieces: one fill over all three, the thin outline and the text once per
// piece, each clipped to it.
TEST_F(FigureRender, ThreeVisibleRectanglesAndWhatACallPutsBack) {
  CurrentFont font(small_font());
  TestSurface t(32, 64, 32);
  t.d.clip_x0 = 0, t.d.clip_y0 = 0, t.d.clip_x1 = 63, t.d.clip_y1 = 31;
  t.d.draw_mode = kModeCopy, t.d.alpha = 77, t.d.line_width = 1;
  bounding_box collector{5, 6, 7, 8};
  t.d.changed_box = &collector;
  QeRect pieces[3] = {{0, 0, 10, 32}, {20, 0, 10, 32}, {40, 0, 10, 32}};
  QeRect* const saved_pieces = visible_pieces;
  const int32_t saved_count = visible_count;
  visible_pieces = pieces, visible_count = 3, pieces_preset = 1;
  display_rec* const saved_shadow = cur_shadow_display;
  cur_shadow_display = &t.d;
  display_rec other{};
  vector_target = &other;
  figure_style s = plain_style(12, 9);
  // Ten glyphs from x = 2 run across all three pieces.
  const uint32_t ink = rgb(0, 0, 250);
  s.flags |= kStyleTextInside, s.text.index = int32_t(ink);
  s.text_chars = u"AAAAAAAAAA";
  s.text_align = kAnchorBottomLeft;
  s.mode_flags = kTfVisible;
  s.mirror[0] = -1, s.mirror[3] = 1;
  path_point p[5] = {pt(2 * U, 4 * U), pt(60 * U, 4 * U), pt(60 * U, 20 * U), pt(2 * U, 20 * U), pt(2 * U, 4 * U)};
  const int r = draw_vector_object(nullptr, p, 5, kKindPath, &s);
  cur_shadow_display = saved_shadow;
  visible_pieces = saved_pieces, visible_count = saved_count, pieces_preset = 0;
  EXPECT_EQ(r, 1);
  // Filled inside the pieces only.
  const Pixels drawn = lit(t);
  ASSERT_FALSE(drawn.empty());
  for (const auto& q : drawn) EXPECT_TRUE(q.first < 10 || (q.first >= 20 && q.first < 30) || (q.first >= 40 && q.first < 50)) << q.first;
  EXPECT_EQ(drawn.count({25, 12}), 1u);
  EXPECT_EQ(drawn.count({45, 12}), 1u);
  // The outline's top edge in each piece.
  EXPECT_EQ(t.px32(5, 4), t.px32(25, 4));
  // The text in each piece.
  for (const QeRect& piece : pieces) {
    int inked = 0;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = piece.x; x < piece.x + piece.w; ++x) inked += t.px32(x, y) == bgra(0, 0, 250, 255);
    EXPECT_GT(inked, 0) << piece.x;
  }
  EXPECT_EQ(t.d.clip_x0, 0);
  EXPECT_EQ(t.d.clip_x1, 63);
  EXPECT_EQ(t.d.clip_y1, 31);
  EXPECT_EQ(t.d.draw_mode, kModeCopy);
  EXPECT_EQ(t.d.alpha, 77);
  EXPECT_EQ(t.d.changed_box, &collector);
  EXPECT_EQ(vector_target, &other);
  EXPECT_EQ(s.pen_width, 256);
  EXPECT_EQ(s.mirror[0], -1);
  EXPECT_EQ(s.mirror[3], 1);
  vector_target = nullptr;
}

TEST_F(FigureRender, MeasureOnlyGrowsTheCollectorAlone) {
  TestSurface t(32, 32, 32);
  bounding_box collector{1000, -1000, 1000, -1000};
  t.d.changed_box = &collector;
  set_state_flag(kFlagMeasureOnly);
  figure_style s = plain_style(12, 9);
  s.draw_flags = kDrawKeepCollector;
  path_point p[4] = {pt(4 * U, 5 * U), pt(20 * U, 5 * U), pt(20 * U, 12 * U), pt(4 * U, 12 * U)};
  draw_vector_object(&t.d, p, 4, kKindPath, &s);
  clear_state_flag(kFlagMeasureOnly);
  EXPECT_EQ(lit(t), Pixels{});
  EXPECT_LE(collector.x0, 4);
  EXPECT_GE(collector.x1, 20);
  EXPECT_LE(collector.y0, 5);
  EXPECT_GE(collector.y1, 12);
  EXPECT_GT(collector.x0, -5);
  EXPECT_LT(collector.x1, 30);
}

TEST_F(FigureRender, MaskFiguresLeaveACoverageMaskPerGroup) {
  TestSurface t(32, 40, 40);
  figure_style s = plain_style(12, -1);
  s.flags |= kStyleMask;
  path_point sq[4] = {pt(4 * U, 6 * U), pt(14 * U, 6 * U), pt(14 * U, 16 * U), pt(4 * U, 16 * U)};
  std::vector<path_point> p(sq, sq + 4);
  ASSERT_EQ(draw_vector_object(&t.d, p.data(), 4, kKindPath, &s), 1);
  ASSERT_EQ(pass_masks.count, 1);
  const coverage_mask* m = pass_masks.masks[0];
  EXPECT_EQ(t.d.clip_region, m);
  // The figure's extent, filled with 255 inside.
  EXPECT_LE(m->x0, 4);
  EXPECT_GE(m->x1, 14);
  EXPECT_LE(m->x1, 16);
  EXPECT_GE(m->data_size, int64_t(m->x1 - m->x0 + 1) * (m->y1 - m->y0 + 1));
  EXPECT_EQ(m->rows[10 - m->y0][8 - m->x0], 255);
  // The same group again: replaced.
  p.assign(sq, sq + 4);
  for (path_point& q : p) q.x += 10 * U;
  ASSERT_EQ(draw_vector_object(&t.d, p.data(), 4, kKindPath, &s), 1);
  ASSERT_EQ(pass_masks.count, 1);
  EXPECT_GE(pass_masks.masks[0]->x0, 13);
  // Inside a group: kept beside the other.
  const vector_element group[2] = {{QE_GGROUP, 0, 0, 0, 0, 0}, {QE_GGROUP_END, 0, 0, 0, 10, 10}};
  ASSERT_NE(qe_vector_group_info_add(group, 0, 2, nullptr, nullptr), nullptr);
  p.assign(sq, sq + 4);
  t.d.clip_region = nullptr;
  ASSERT_EQ(draw_vector_object(&t.d, p.data(), 4, kKindPath, &s), 1);
  EXPECT_EQ(pass_masks.count, 2);
  EXPECT_EQ(t.d.clip_region, pass_masks.masks[1]);
  clear_pass_masks(&t.d);
  EXPECT_EQ(t.d.clip_region, nullptr);
}

TEST_F(FigureRender, BadInputDrawsNothingOutsideTheSurface) {
  display_rec* const saved_shadow = cur_shadow_display;
  cur_shadow_display = nullptr;
  figure_style s = plain_style(12, 9);
  path_point one[3] = {pt(0, 0), pt(U, U), pt(0, 0)};
  EXPECT_EQ(draw_vector_object(nullptr, one, 3, kKindPath, &s), -1);
  cur_shadow_display = saved_shadow;
  TestSurface t(32, 32, 32);
  EXPECT_EQ(draw_vector_object(&t.d, one, 3, kKindPath, nullptr), 0);
  EXPECT_EQ(draw_vector_object(&t.d, one, 0, kKindPath, &s), 0);
  EXPECT_EQ(draw_vector_object(&t.d, nullptr, 3, kKindPath, &s), 0);
  // Far and many points, and the largest ellipse box.
  std::vector<path_point> many(100000);
  for (size_t i = 0; i < many.size(); ++i)
    many[i] = pt(int32_t((i * 7919) % 2000 - 1000) * (1 << 20), int32_t((i * 104729) % 2000 - 1000) * (1 << 20));
  for (int32_t pen : {256, 6 * U}) {
    figure_style w = plain_style(12, 9, pen);
    std::vector<path_point> copy = many;
    draw_vector_object(&t.d, copy.data(), int32_t(copy.size()), kKindPath, &w);
    path_point far[2] = {pt(-(1 << 30), -(1 << 30)), pt(1 << 30, 1 << 30)};
    draw_vector_object(&t.d, far, 2, kKindPath, &w);
    EXPECT_TRUE(t.guard_intact());
  }
  figure_style e = plain_style(12, 9, 3 * U);
  EXPECT_GE(ellipse(&t.d, &e, 0, 0, INT32_MAX, INT32_MAX), 0);
  EXPECT_GE(ellipse(&t.d, &e, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1000, 90000), 0);
  EXPECT_TRUE(t.guard_intact());
}

TEST_F(FigureRender, FailedMaskRasterIsReportedAndLeavesNoMask) {
  TestSurface t(32, 40, 40);
  figure_style s = plain_style(12, -1);
  s.flags |= kStyleMask;
  path_point p[4] = {pt(4 * U, 6 * U), pt(14 * U, 6 * U), pt(14 * U, 16 * U), pt(4 * U, 16 * U)};
  error_word = 0;
  mem_inject_failures(1);
  draw_vector_object(&t.d, p, 4, kKindPath, &s);
  mem_inject_failures(0);
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_EQ(pass_masks.count, 0);
  EXPECT_EQ(t.d.clip_region, nullptr);
}

TEST_F(FigureRender, CachedDrawingUsesTheServerPairAndPutsTheBoxPairBack) {
  TestSurface t(32, 40, 40);
  figure_style s = plain_style(-1, 9);
  ASSERT_EQ(ellipse(&t.d, &s, 0, 0, 20 * U, 20 * U), 1);
  const cache_pair box_pair = current_cache_pair;
  path_point p[3] = {pt(0, 0), pt(30 * U, 10 * U), pt(0, 0)};
  ASSERT_EQ(draw_vector_cached(&t.d, p, 3, kKindEllipse, &s), 1);
  EXPECT_EQ(current_cache_pair.ellipse_cache, box_pair.ellipse_cache);
  EXPECT_EQ(current_cache_pair.ellipse_count, 1);
  EXPECT_EQ(server_cache_pair.ellipse_count, 1);
  free_block_cache(static_cast<block_cache_entry*>(server_cache_pair.ellipse_cache), server_cache_pair.ellipse_count);
  server_cache_pair = cache_pair{};
}

}  // namespace
}  // namespace qe::test
