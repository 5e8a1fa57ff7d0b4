// Shadows and glows of figures on memory surfaces: the moved copy without blur,
// the direction of outer and inner shadows, the blurred raster kept per element
// and when it is made again, what the caller gets back, and blur sizes out of range.
#include "server/vector/figure_effects.h"

#include <cstring>
#include <vector>

#include "server/objects/lookup.h"
#include "server/render/draw_state.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/image_put.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

inline constexpr int32_t U = 256;

figure_style fill_style(int32_t fill) {
  figure_style s{};
  s.flags = kStyleFill;
  s.fill.index = fill;
  s.pen.index = s.text.index = 254;
  s.pen_width = 256;
  s.zoom_x_num = s.zoom_x_den = s.zoom_y_num = s.zoom_y_den = 1;
  s.view_zoom_num = s.view_zoom_den = 1;
  s.stretch_num = s.stretch_den = 1;
  return s;
}

std::vector<path_point> square(int32_t x0, int32_t y0, int32_t side) {
  const int32_t x1 = x0 + side, y1 = y0 + side;
  return {path_point{x0 * U, y0 * U}, path_point{x1 * U, y0 * U}, path_point{x1 * U, y1 * U},
          path_point{x0 * U, y1 * U}};
}

effect_slot shadow(int32_t kind, int32_t distance_px, int32_t blur, int32_t transparency = 0) {
  effect_slot e{};
  e.kind = kind;
  e.distance = distance_px * U;
  e.transparency = transparency;
  e.colour = int32_t(rgb(250, 0, 0));
  e.blur = blur;
  return e;
}

int red(TestSurface& t, int32_t x, int32_t y) { return int(t.px32(x, y) >> 16 & 0xff); }

// The centre of the red in x, weighted by its strength; -1 without any.
double red_centre(TestSurface& t) {
  double sum = 0, weight = 0;
  for (int32_t y = 0; y < t.d.height; ++y)
    for (int32_t x = 0; x < t.d.width; ++x) sum += double(x) * red(t, x, y), weight += red(t, x, y);
  return weight > 0 ? sum / weight : -1;
}

class FigureEffects : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    current_cache_pair = cache_pair{};
  }
  void TearDown() override {
    for (gbox_element_box& b : boxes)
      for (gbox_element_raster*& r : b.rasters) free_element_raster(r), r = nullptr;
    vector_object_observer = nullptr;
    free_block_cache(static_cast<block_cache_entry*>(current_cache_pair.ellipse_cache), current_cache_pair.ellipse_count);
    free_shape_cache(static_cast<shape_cache_entry*>(current_cache_pair.shape_cache), current_cache_pair.shape_count);
    current_cache_pair = cache_pair{};
    RasterTest::TearDown();
  }
  // The style keeps its rasters in boxes[0].
  void keep_rasters(figure_style* s) {
    s->element_boxes = boxes;
    s->element_index = 0;
    s->draw_flags |= kDrawElementBox;
  }
  gbox_element_box boxes[1]{};
};

TEST_F(FigureEffects, WithoutBlurTheFigureIsDrawnAgainMovedWithTheTransparenciesCombined) {
  TestSurface t(32, 48, 32);
  figure_style s = fill_style(int32_t(rgb(0, 0, 200)));
  s.flags |= kStyleShadow;
  s.effects[0] = shadow(1, 16, 0, 128);
  std::vector<path_point> p = square(4, 4, 10);
  ASSERT_EQ(draw_vector_object(&t.d, p.data(), 4, kKindPath, &s), 1);
  // The copy lies 16 pixels right, in the effect's colour at transparency 128.
  EXPECT_EQ(t.px32(9, 9) & 0xffffff, 200u);
  TestSurface ref(32, 48, 32);
  figure_style r = fill_style(int32_t(rgb(250, 0, 0)));
  r.fill_tr[0] = 128;
  std::vector<path_point> moved = square(20, 4, 10);
  ASSERT_EQ(draw_vector_object(&ref.d, moved.data(), 4, kKindPath, &r), 1);
  EXPECT_EQ(t.px32(25, 9), ref.px32(25, 9));
  EXPECT_NEAR(red(t, 25, 9), 125, 5);
  EXPECT_EQ(t.px32(40, 9), 0u);
  // A blur below 0 counts as 0.
  TestSurface u(32, 48, 32);
  s.effects[0].blur = -5;
  std::vector<path_point> q = square(4, 4, 10);
  const int64_t blurs = figure_effect_blurs;
  ASSERT_EQ(draw_vector_object(&u.d, q.data(), 4, kKindPath, &s), 1);
  EXPECT_EQ(lit(u), lit(t));
  EXPECT_EQ(figure_effect_blurs, blurs);
}

TEST_F(FigureEffects, InnerShadowsLieOppositeToOuterOnes) {
  // The figure at x 16..36; an offset of 6 pixels to the right.
  double centre[2] = {0, 0};
  const int32_t kinds[2] = {kEffectShadow, kEffectInnerShadow};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kinds[i]);
    TestSurface t(32, 56, 40);
    figure_style s = fill_style(12);
    s.effects[0] = shadow(kinds[i], 6, 2);
    const std::vector<path_point> p = square(16, 10, 20);
    const int64_t blurs = figure_effect_blurs;
    draw_figure_effect(&t.d, p.data(), 4, kKindPath, &s, 1);
    EXPECT_EQ(figure_effect_blurs, blurs + 1);
    centre[i] = red_centre(t);
    ASSERT_GT(centre[i], 0);
    EXPECT_TRUE(t.guard_intact());
  }
  EXPECT_GT(centre[0], 26.0);
  EXPECT_LT(centre[1], 26.0);
}

TEST_F(FigureEffects, AFigureThatOnlyMovesKeepsItsBlurredRaster) {
  struct Case {
    const char* name;
    void (*change)(figure_style*, std::vector<path_point>*);
    bool blurred_again;
  } cases[] = {
      {"moved by whole pixels", [](figure_style*, std::vector<path_point>* p) {
         for (path_point& q : *p) q.x += 5 * U, q.y += 2 * U;
       }, false},
      {"turned", [](figure_style* s, std::vector<path_point>*) { s->flags |= kStyleRotate, s->rotate_angle = 30000; },
       true},
      {"another pen width", [](figure_style* s, std::vector<path_point>*) {
         s->flags |= kStyleOutline, s->pen.index = 9, s->pen_width = 3 * U;
       }, true},
      {"another line style", [](figure_style* s, std::vector<path_point>*) { s->line_style = 0x300; }, true},
      {"another point count", [](figure_style*, std::vector<path_point>* p) { p->push_back(p->front()); }, true},
      {"another kind of effect", [](figure_style* s, std::vector<path_point>*) { s->effects[0].kind = kEffectInnerShadow; },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface t(32, 64, 48);
    figure_style s = fill_style(12);
    s.flags |= kStyleOutline, s.pen.index = 9;  // an outline, so pen width and line style count
    s.effects[0] = shadow(kEffectShadow, 4, 3);
    keep_rasters(&s);
    std::vector<path_point> p = square(10, 10, 16);
    const int64_t first = figure_effect_blurs;
    draw_figure_effect(&t.d, p.data(), int32_t(p.size()), kKindPath, &s, 1);
    ASSERT_EQ(figure_effect_blurs, first + 1);
    gbox_element_raster* kept = boxes[0].rasters[0];
    ASSERT_NE(kept, nullptr);
    const int32_t x = kept->x, y = kept->y;
    c.change(&s, &p);
    draw_figure_effect(&t.d, p.data(), int32_t(p.size()), kKindPath, &s, 1);
    EXPECT_EQ(figure_effect_blurs, first + (c.blurred_again ? 2 : 1));
    ASSERT_NE(boxes[0].rasters[0], nullptr);
    if (!c.blurred_again) {
      EXPECT_EQ(boxes[0].rasters[0], kept);
      EXPECT_EQ(kept->x, x + 5);
      EXPECT_EQ(kept->y, y + 2);
    }
    free_element_raster(boxes[0].rasters[0]);
    boxes[0].rasters[0] = nullptr;
  }
}

TEST_F(FigureEffects, TextFiguresAreKeptOnlyWithAFill) {
  struct Case {
    const char* name;
    uint32_t flags;
    int extra_blurs;  // on the second drawing
  } cases[] = {
      {"text without a fill", kStyleTextInside, 1},
      {"text with a fill", kStyleTextInside | kStyleFill, 0},
      {"text with a fill and 0x40", kStyleTextInside | kStyleFill | 0x40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface t(32, 64, 48);
    figure_style s = fill_style(12);
    s.flags = c.flags | kStyleOutline;  // the outline makes the figure draw something
    s.pen.index = 9;
    s.text.index = 9, s.text_chars = u"";
    s.effects[0] = shadow(kEffectShadow, 4, 3);
    keep_rasters(&s);
    const std::vector<path_point> p = square(10, 10, 16);
    draw_figure_effect(&t.d, p.data(), 4, kKindPath, &s, 1);
    const int64_t blurs = figure_effect_blurs;
    draw_figure_effect(&t.d, p.data(), 4, kKindPath, &s, 1);
    EXPECT_EQ(figure_effect_blurs, blurs + c.extra_blurs);
    free_element_raster(boxes[0].rasters[0]);
    boxes[0].rasters[0] = nullptr;
  }
}

TEST_F(FigureEffects, TheMaskFlagIsSetOnlyDuringTheEffect) {
  TestSurface t(32, 48, 32);
  figure_style s = fill_style(12);
  s.effects[0] = shadow(kEffectShadow, 4, 2);
  std::vector<bool> seen;
  vector_object_observer = [&](const VectorObjectCall&) { seen.push_back(image_clip_flags.mask); };
  const std::vector<path_point> p = square(4, 4, 10);
  draw_figure_effect(&t.d, p.data(), 4, kKindPath, &s, 1);
  ASSERT_FALSE(seen.empty());
  for (bool on : seen) EXPECT_TRUE(on);
  EXPECT_FALSE(image_clip_flags.mask);
}

TEST_F(FigureEffects, TheCallerGetsItsPointsAndStyleBack) {
  TestSurface t(32, 48, 32);
  figure_style s = fill_style(12);
  s.effects[0] = shadow(kEffectShadow, 4, 2);
  s.flags |= kStyleShadow;
  keep_rasters(&s);
  const std::vector<path_point> p = square(4, 4, 10);
  const std::vector<path_point> before_points = p;
  figure_style before;
  std::memcpy(&before, &s, sizeof s);
  draw_figure_effect(&t.d, p.data(), 4, kKindPath, &s, 1);
  EXPECT_EQ(std::memcmp(p.data(), before_points.data(), p.size() * sizeof(path_point)), 0);
  // Only the raster fields of the slot may differ.
  figure_style after;
  std::memcpy(&after, &s, sizeof s);
  after.effects[0].raster_x = before.effects[0].raster_x, after.effects[0].raster_y = before.effects[0].raster_y;
  after.effects[0].raster_w = before.effects[0].raster_w, after.effects[0].raster_h = before.effects[0].raster_h;
  after.effects[0].raster = before.effects[0].raster;
  EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
  EXPECT_EQ(s.effects[0].raster, boxes[0].rasters[0]->surface);
}

TEST_F(FigureEffects, AnEffectWhoseFigureDrawsNothingLeavesNoTrace) {
  TestSurface t(32, 48, 32);
  figure_style s = fill_style(12);
  s.fill_tr[0] = 255;  // invisible and without a reference word
  s.draw_flags = kDrawSkipInvisible;
  s.effects[0] = shadow(kEffectShadow, 4, 2);
  keep_rasters(&s);
  const std::vector<path_point> p = square(4, 4, 10);
  draw_figure_effect(&t.d, p.data(), 4, kKindPath, &s, 1);
  EXPECT_EQ(lit(t), Pixels{});
  EXPECT_EQ(boxes[0].rasters[0], nullptr);
  EXPECT_EQ(s.effects[0].raster, nullptr);
}

TEST_F(FigureEffects, ABlurNoRasterCanHoldDrawsNothing) {
  TestSurface t(32, 48, 32);
  figure_style s = fill_style(12);
  s.effects[0] = shadow(kEffectShadow, 4, 10000);
  keep_rasters(&s);
  const std::vector<path_point> p = square(4, 4, 10);
  draw_figure_effect(&t.d, p.data(), 4, kKindPath, &s, 1);
  EXPECT_EQ(lit(t), Pixels{});
  EXPECT_EQ(boxes[0].rasters[0], nullptr);
  EXPECT_TRUE(t.guard_intact());
}

TEST_F(FigureEffects, AGlowTakesTheFillColourWithoutAnOffset) {
  TestSurface t(32, 48, 40);
  figure_style s = fill_style(int32_t(rgb(0, 220, 0)));
  s.effects[1] = shadow(kEffectGlow, 10, 3);
  const std::vector<path_point> p = square(14, 10, 20);
  draw_figure_effect(&t.d, p.data(), 4, kKindPath, &s, 2);
  // Green around the middle of the figure, none of the effect's own red.
  EXPECT_GT(int(t.px32(24, 20) >> 8 & 0xff), 100);
  EXPECT_LT(red_centre(t), 0);
  int left = 0, right = 0;
  for (int32_t y = 0; y < 40; ++y) left += t.px32(12, y) != 0, right += t.px32(36, y) != 0;
  EXPECT_EQ(left > 0, right > 0);
}

}  // namespace
}  // namespace qe::test
