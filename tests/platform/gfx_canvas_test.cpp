#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx.h"

using namespace qe::platform;

namespace {

std::unique_ptr<Surface> make(PixelFormat f, Size s) {
  auto surface = Surface::create(f, s);
  EXPECT_TRUE(surface);
  return surface;
}

Rgb at(const Surface& s, int x, int y) { return s.decode(s.pixel({x, y})); }

// ---------------------------------------------------------------------------
// Surfaces

TEST(Surface, RefusesBadSizes) {
  const Size bad[] = {{0, 1}, {1, 0}, {-1, 5}, {5, -1}, {kMaxSurfaceSide + 1, 1},
                      {1, kMaxSurfaceSide + 1}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
  for (Size s : bad) {
    EXPECT_FALSE(Surface::create(PixelFormat::Xrgb8888, s)) << s.w << "x" << s.h;
    uint8_t buf[64];
    EXPECT_FALSE(Surface::wrap(PixelFormat::A8, s, buf, 8, sizeof buf)) << s.w << "x" << s.h;
  }
}

TEST(Surface, WrapChecksTheBuffer) {
  std::vector<uint8_t> buf(3 * 10 + 9);  // 4 rows of 9 bytes at stride 10, the last unpadded
  EXPECT_TRUE(Surface::wrap(PixelFormat::Rgb888, {3, 4}, buf.data(), 10, buf.size()));
  EXPECT_FALSE(Surface::wrap(PixelFormat::Rgb888, {3, 4}, buf.data(), 10, buf.size() - 1));
  EXPECT_FALSE(Surface::wrap(PixelFormat::Rgb888, {3, 4}, buf.data(), 8, buf.size()));  // stride < row
  EXPECT_FALSE(Surface::wrap(PixelFormat::Rgb888, {3, 4}, nullptr, 10, buf.size()));
  EXPECT_FALSE(Surface::wrap(PixelFormat::Rgb888, {3, 4}, buf.data(), SIZE_MAX / 2, SIZE_MAX));
}

TEST(Surface, WrappedPixelsAreTheCallersBytes) {
  uint32_t px[2 * 3] = {};
  auto s = Surface::wrap(PixelFormat::Argb8888, {2, 3}, px, 8, sizeof px);
  ASSERT_TRUE(s);
  Canvas(*s).set_pixel({1, 2}, Rgb{1, 2, 3, 4});
  EXPECT_EQ(px[5], 0x04010203u);
  EXPECT_EQ(s->pixel({1, 2}), 0x04010203u);
  EXPECT_EQ(s->pixel({2, 2}), 0u);  // outside
}

TEST(Surface, IndexTableNearestAndExact) {
  auto s = make(PixelFormat::Index8, {1, 1});
  const Rgb table[] = {{0, 0, 0}, {250, 0, 0}, {255, 0, 0}, {0, 0, 255}};
  s->set_palette(table);
  EXPECT_EQ(s->encode({255, 0, 0}), 2u);
  EXPECT_EQ(s->encode({250, 0, 0}), 1u);
  EXPECT_EQ(s->encode({0, 0, 200}), 3u);
  EXPECT_EQ(s->decode(3), (Rgb{0, 0, 255}));
  EXPECT_EQ(s->decode(200), (Rgb{0, 0, 0}));  // unset entries are black
  s->set_palette(std::vector<Rgb>{{10, 10, 10}});
  EXPECT_EQ(s->encode({12, 12, 12}), 0u);  // the cache follows the new table
}

TEST(Surface, CanvasOperationsMarkDamage) {
  auto s = make(PixelFormat::Xrgb8888, {20, 20});
  Canvas c(*s);
  c.fill_rect({2, 2, 5, 5}, Rgb{1, 1, 1});
  c.set_pixel({10, 10}, Rgb{1, 1, 1});
  c.fill_rect({15, 15, 40, 40}, Rgb{1, 1, 1});
  Region want(Rect{2, 2, 5, 5});
  want.unite(Rect{10, 10, 11, 11});
  want.unite(Rect{15, 15, 20, 20});
  const Region got = s->take_damage();
  EXPECT_TRUE(got == want);
  EXPECT_TRUE(s->damage().empty());
}

// ---------------------------------------------------------------------------
// Fills and clipping

TEST(Canvas, FillUnderTwoRectangleClipChangesExactlyTheUnion) {
  auto s = make(PixelFormat::Xrgb8888, {20, 20});
  Canvas c(*s);
  Region clip(Rect{2, 2, 6, 6});
  clip.unite(Rect{10, 8, 15, 12});
  c.set_clip(clip);
  c.fill_rect({0, 0, 20, 20}, Rgb{255, 0, 0});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const Rgb want = clip.contains(Point{x, y}) ? Rgb{255, 0, 0} : Rgb{0, 0, 0};
      ASSERT_EQ(at(*s, x, y), want) << x << "," << y;
    }
  EXPECT_TRUE(s->take_damage() == clip);
}

// 32-bit fills take different paths by size (a few pixels, groups of eight,
// the engine, whole rows of hundreds); each changes exactly its rectangle cut
// by the clip.
TEST(Canvas, FillsOfEverySizeChangeExactlyTheirRectangleUnderTheClip) {
  const Rect rects[] = {{3, 1, 6, 11}, {3, 1, 11, 11}, {3, 1, 19, 11}, {3, 1, 40, 11}, {3, 1, 690, 11}, {0, 0, 700, 12}};
  for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Argb8888Premul})
    for (const Rect& r : rects) {
      auto s = make(f, {700, 12});
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 700; ++x) reinterpret_cast<uint32_t*>(s->row(y))[x] = 0x11223344u + uint32_t(x);
      Canvas c(*s);
      Region clip(Rect{0, 0, 600, 6});
      clip.unite(Rect{5, 6, 700, 12});
      c.set_clip(clip);
      c.fill_rect(r, Rgb{10, 20, 30});
      const uint32_t v = s->encode(Rgb{10, 20, 30});
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 700; ++x) {
          const bool in = r.contains(Point{x, y}) && clip.contains(Point{x, y});
          ASSERT_EQ(s->pixel({x, y}), in ? v : 0x11223344u + uint32_t(x))
              << int(f) << " fill " << r.left << ".." << r.right << " at " << x << "," << y;
        }
    }
}

// Glyph rows: spans through the origin and a two-rectangle clip; one damage
// box around all that was drawn.
TEST(Canvas, SpansFillTheirRowsThroughTheClipAndMarkOneBox) {
  auto s = make(PixelFormat::Xrgb8888, {20, 20});
  Canvas c(*s);
  c.set_origin({1, 2});
  Region clip(Rect{0, 0, 6, 20});
  clip.unite(Rect{10, 0, 20, 10});
  c.set_clip(clip);
  const Canvas::RowSpan spans[] = {{0, 2, 12}, {5, -3, 0}, {3, 8, 8}, {11, 9, 30}};
  c.fill_spans(spans, Rgb{255, 0, 0});
  // Device rows 2 (x 3..12), 7 (x -2..0) and 13 (x 10..30); the empty span draws nothing.
  auto inside = [](int x, int y) {
    return (y == 2 && x >= 3 && x < 13) || (y == 7 && x < 1) || (y == 13 && x >= 10);
  };
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const Rgb want = inside(x, y) && clip.contains(Point{x, y}) ? Rgb{255, 0, 0} : Rgb{0, 0, 0};
      ASSERT_EQ(at(*s, x, y), want) << x << "," << y;
    }
  EXPECT_TRUE(s->take_damage() == Region(Rect{0, 2, 13, 8}));
  c.fill_spans({}, Rgb{255, 0, 0});
  EXPECT_TRUE(s->damage().empty());
}

TEST(Canvas, FillIsHalfOpenAndFollowsTheOrigin) {
  for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Rgb888, PixelFormat::Rgb565,
                        PixelFormat::A8, PixelFormat::A1}) {
    auto s = make(f, {10, 6});
    Canvas c(*s);
    c.set_origin({3, 1});
    c.fill_rect({-1, 0, 2, 2}, Rgb{255, 255, 255});  // device {2, 1, 5, 3}
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
        EXPECT_EQ(s->pixel({x, y}) != 0, in) << int(f) << " at " << x << "," << y;
      }
  }
}

TEST(Canvas, ClipOutsideTheSurfaceDrawsNothing) {
  auto s = make(PixelFormat::Xrgb8888, {8, 8});
  Canvas c(*s);
  c.set_clip(Rect{-100, -100, -50, -50});
  EXPECT_TRUE(c.clip().empty());
  c.fill_rect({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Rgb{255, 255, 255});
  c.set_pixel({0, 0}, Rgb{255, 255, 255});
  EXPECT_FALSE(c.get_pixel({0, 0}));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(s->pixel({x, y}), 0u);

  c.set_clip(Rect{-5, 6, 5, 50});  // cut to the surface
  EXPECT_EQ(c.clip().bounds(), (Rect{0, 6, 5, 8}));
  c.reset_clip();
  EXPECT_EQ(c.clip().bounds(), s->bounds());
}

TEST(Canvas, HugeCoordinatesAreClipped) {
  auto s = make(PixelFormat::Xrgb8888, {8, 8});
  auto src = make(PixelFormat::Xrgb8888, {8, 8});
  Canvas c(*s);
  c.set_origin({INT_MAX - 2, INT_MIN + 1});
  c.fill_rect({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Rgb{1, 1, 1});  // lands above the surface
  EXPECT_EQ(at(*s, 7, 7), (Rgb{0, 0, 0}));
  c.set_origin({-5, 3});
  c.fill_rect({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Rgb{9, 9, 9});  // saturates, still in order
  EXPECT_EQ(at(*s, 7, 7), (Rgb{9, 9, 9}));
  c.set_origin({0, 0});
  c.blit({INT_MAX - 1, INT_MAX - 1}, *src, src->bounds());
  c.blit({INT_MIN, INT_MIN}, *src, src->bounds());
  c.blit({0, INT_MIN}, *src, {0, INT_MIN + 100, 8, INT_MAX});  // source row 0 lands at -100
  c.alpha_blend({INT_MAX, 0}, *src, src->bounds());
  c.set_pixel({INT_MIN, INT_MAX}, Rgb{});
  c.write_span(INT_MAX, INT_MIN, INT_MAX, 0, Rop2::Xor);
  EXPECT_EQ(at(*s, 7, 7), (Rgb{9, 9, 9}));
  const Region r = c.scroll({0, 0, 8, 8}, INT_MAX, INT_MIN);
  EXPECT_TRUE(r == Region(Rect{0, 0, 8, 8}));
  EXPECT_EQ(at(*s, 0, 0), (Rgb{9, 9, 9}));
}

TEST(Canvas, PixelsThroughIndexColours) {
  auto idx = make(PixelFormat::Index8, {2, 1});
  const Rgb table[] = {{0, 0, 0}, {255, 0, 0}, {255, 0, 0}};
  idx->set_palette(table);
  Canvas c(*idx);
  c.set_pixel({0, 0}, Color::from_index(2));  // the index itself, not the first match
  EXPECT_EQ(idx->pixel({0, 0}), 2u);

  auto direct = make(PixelFormat::Xrgb8888, {2, 1});
  Canvas d(*direct);
  d.set_pixel({0, 0}, Color::from_index(1));  // no table selected: black
  EXPECT_EQ(*d.get_pixel({0, 0}), (Rgb{0, 0, 0}));
  d.select_palette(table);
  d.set_pixel({1, 0}, Color::from_index(1));
  EXPECT_EQ(*d.get_pixel({1, 0}), (Rgb{255, 0, 0}));
}

// ---------------------------------------------------------------------------
// Alpha blending

struct Blend {
  Rgb src;  // premultiplied
  uint8_t constant;
  Rgb dst;
  Rgb want;
};

const Blend kBlends[] = {
    {{0, 0, 0, 0}, 255, {10, 20, 30}, {10, 20, 30}},        // transparent leaves the target
    {{255, 0, 0, 255}, 255, {10, 20, 30}, {255, 0, 0}},     // opaque replaces it
    {{128, 0, 0, 128}, 255, {0, 0, 255}, {128, 0, 127}},    // half over blue
    {{200, 100, 0, 255}, 128, {0, 0, 0}, {100, 50, 0}},     // constant alpha over black
    {{255, 255, 255, 255}, 0, {10, 20, 30}, {10, 20, 30}},  // constant alpha 0: nothing
};

TEST(Canvas, AlphaBlendTable) {
  for (PixelFormat df : {PixelFormat::Xrgb8888, PixelFormat::Argb8888Premul, PixelFormat::Argb8888,
                         PixelFormat::Rgb888}) {
    for (const Blend& b : kBlends) {
      auto src = make(PixelFormat::Argb8888Premul, {1, 1});
      auto dst = make(df, {1, 1});
      Canvas(*src).set_pixel({0, 0}, b.src);
      Canvas c(*dst);
      c.set_pixel({0, 0}, b.dst);
      c.alpha_blend({0, 0}, *src, src->bounds(), b.constant);
      const Rgb got = *c.get_pixel({0, 0});
      EXPECT_EQ((Rgb{got.r, got.g, got.b}), b.want)
          << "format " << int(df) << " src " << int(b.src.r) << "," << int(b.src.a) << " got "
          << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
  }
}

TEST(Canvas, AlphaBlendStraightSourceIsPremultipliedFirst) {
  auto src = make(PixelFormat::Argb8888, {1, 1});
  auto dst = make(PixelFormat::Xrgb8888, {1, 1});
  Canvas(*src).set_pixel({0, 0}, Rgb{255, 0, 0, 128});
  Canvas c(*dst);
  c.set_pixel({0, 0}, Rgb{0, 0, 255});
  c.alpha_blend({0, 0}, *src, src->bounds());
  EXPECT_EQ(*c.get_pixel({0, 0}), (Rgb{128, 0, 127}));
}

TEST(Canvas, AlphaBlendIntoStraightTargetKeepsItStraight) {
  auto src = make(PixelFormat::Argb8888Premul, {1, 1});
  auto dst = make(PixelFormat::Argb8888, {1, 1});
  Canvas(*src).set_pixel({0, 0}, Rgb{0, 0, 0, 0});
  Canvas c(*dst);
  c.set_pixel({0, 0}, Rgb{200, 100, 50, 128});
  c.alpha_blend({0, 0}, *src, src->bounds());
  // Through premultiplied form and back: the straight colour survives within rounding.
  const Rgb got = *c.get_pixel({0, 0});
  EXPECT_EQ(got.a, 128);
  EXPECT_NEAR(got.r, 200, 1);
  EXPECT_NEAR(got.g, 100, 1);
  EXPECT_NEAR(got.b, 50, 1);
}

// ---------------------------------------------------------------------------
// Scrolling

// Pixel (x, y) of a 10 x 10 surface holds a value naming its column and row.
Rgb marker(int x, int y) { return Rgb{uint8_t(x + 1), uint8_t(y + 1), 7}; }

std::unique_ptr<Surface> marked(PixelFormat f) {
  auto s = make(f, {10, 10});
  Canvas c(*s);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) c.set_pixel({x, y}, marker(x, y));
  return s;
}

TEST(Canvas, ScrollRightMovesColumnsAndReturnsTheUncoveredStrip) {
  auto s = marked(PixelFormat::Xrgb8888);
  Canvas c(*s);
  const Region uncovered = c.scroll({0, 0, 10, 10}, 4, 0);
  EXPECT_TRUE(uncovered == Region(Rect{0, 0, 4, 10}));
  for (int y = 0; y < 10; ++y)
    for (int x = 4; x < 10; ++x) ASSERT_EQ(at(*s, x, y), marker(x - 4, y)) << x << "," << y;
}

struct ScrollCase {
  int dx, dy;
  bool split_clip;  // a clip of two rectangles: the moved parts may feed each other
};

TEST(Canvas, ScrollMatchesAReferenceCopy) {
  const ScrollCase cases[] = {{-3, 2, false}, {2, -3, false}, {0, 5, false}, {-1, -1, false},
                              {3, 2, true},   {-2, 3, true},  {0, -4, true}, {10, 0, false}};
  for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Rgb888}) {
    for (const ScrollCase& k : cases) {
      auto s = marked(f);
      Canvas c(*s);
      Region clip(Rect{0, 0, 10, 10});
      if (k.split_clip) {
        clip.set(Rect{0, 0, 4, 10});
        clip.unite(Rect{5, 0, 10, 10});
        c.set_clip(clip);
      }
      const Rect area{1, 1, 9, 9};
      const Region uncovered = c.scroll(area, k.dx, k.dy);
      Region visible(clip);
      visible.intersect(area);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
          const Point from{x - k.dx, y - k.dy};
          const bool moved = visible.contains(Point{x, y}) && visible.contains(from);
          EXPECT_EQ(uncovered.contains(Point{x, y}), visible.contains(Point{x, y}) && !moved);
          const Rgb want = moved ? marker(from.x, from.y) : marker(x, y);
          ASSERT_EQ(at(*s, x, y), want) << k.dx << "," << k.dy << " at " << x << "," << y;
        }
    }
  }
}

TEST(Canvas, ScrollReturnsLogicalCoordinates) {
  auto s = marked(PixelFormat::Xrgb8888);
  Canvas c(*s);
  c.set_origin({2, 3});
  const Region r = c.scroll({0, 0, 5, 5}, 0, 2);
  EXPECT_TRUE(r == Region(Rect{0, 0, 5, 2}));
  EXPECT_EQ(at(*s, 2, 5), marker(2, 3));
}

// ---------------------------------------------------------------------------
// Gradients

TEST(Canvas, GradientBlackToWhiteOver256Pixels) {
  auto h = make(PixelFormat::Xrgb8888, {256, 2});
  Canvas hc(*h);
  hc.gradient_fill({0, 0, 0, 0, 0, 0}, {256, 2, 0xff00, 0xff00, 0xff00, 0}, GradientMode::Horizontal);
  auto v = make(PixelFormat::Xrgb8888, {2, 256});
  Canvas vc(*v);
  vc.gradient_fill({0, 0, 0, 0, 0, 0}, {2, 256, 0xff00, 0xff00, 0xff00, 0}, GradientMode::Vertical);
  for (int i = 0; i < 256; ++i) {
    const uint8_t g = uint8_t(255 * i / 256);
    ASSERT_EQ(at(*h, i, 1), (Rgb{g, g, g})) << i;
    ASSERT_EQ(at(*v, 1, i), (Rgb{g, g, g})) << i;
  }
}

TEST(Canvas, GradientTruncatesTowardZeroAndClips) {
  auto s = make(PixelFormat::Xrgb8888, {8, 1});
  Canvas c(*s);
  c.set_clip(Rect{2, 0, 8, 1});
  // Falling ramp from 0xff00 to 0 over 4 pixels, vertices given right to left.
  c.gradient_fill({5, 1, 0, 0, 0, 0}, {1, 0, 0xff00, 0x1000, 0, 0}, GradientMode::Horizontal);
  // x = 1 + p: red 0xff00 - 0xff00 * p / 4 (truncated), green 0x1000 - 0x1000 * p / 4.
  const Rgb want[] = {{0, 0, 0}, {0, 0, 0}, {191, 12, 0}, {127, 8, 0}, {63, 4, 0}, {0, 0, 0}};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(at(*s, x, 0), want[x]) << x;
  c.gradient_fill({INT_MIN, INT_MIN, 0, 0, 0, 0}, {INT_MAX, INT_MAX, 0xff00, 0, 0, 0},
                  GradientMode::Horizontal);  // huge: no overflow, stays clipped
  EXPECT_EQ(at(*s, 0, 0), (Rgb{0, 0, 0}));
}

// ---------------------------------------------------------------------------
// The raster primitives' span writer

TEST(Canvas, XorSpansTwiceRestoreEveryFormat) {
  for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Rgb888, PixelFormat::Rgb565,
                        PixelFormat::Index8, PixelFormat::A1}) {
    auto s = marked(f);
    std::vector<uint32_t> before;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) before.push_back(s->pixel({x, y}));
    Canvas c(*s);
    Region clip(Rect{0, 0, 3, 10});
    clip.unite(Rect{6, 0, 10, 10});
    c.set_clip(clip);
    for (int pass = 0; pass < 2; ++pass)
      for (int y = -2; y < 12; ++y) c.write_span(y, -5, 20, 0xffffffu, Rop2::Xor);
    c.write_span(4, 0, 10, 0, Rop2::Copy);
    size_t i = 0;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x, ++i) {
        const uint32_t want = (y == 4 && clip.contains(Point{x, y})) ? 0u : before[i];
        ASSERT_EQ(s->pixel({x, y}), want) << int(f) << " at " << x << "," << y;
      }
  }
}

// ---------------------------------------------------------------------------
// Text coverage on 32-bit targets: every mask width and offset (the wide
// and narrow paths, their tails) against the per-channel OVER rounded to
// nearest; coverage 0 keeps the stored word, unused byte included.

TEST(Canvas, CoverageOverEveryWidthMatchesTheRoundedBlend) {
  const uint32_t src = 0xff3c9be1u;  // text colour (60, 155, 225)
  for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Argb8888Premul}) {
    const uint32_t fill = f == PixelFormat::Xrgb8888 ? 0xff000000u : 0;
    for (int w = 1; w <= 21; ++w)
      for (int run = 0; run < 2; ++run) {
        auto s = make(f, {24, 3});
        auto mask = make(PixelFormat::A8, {w, 2});
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 24; ++x)
            reinterpret_cast<uint32_t*>(s->row(y))[x] = 0x01000000u * uint32_t(x * 11 % 256) + 0x10204u * uint32_t(x + 7 * y);
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < w; ++x) mask->row(y)[x] = (x + y) % 5 == 3 ? 0 : uint8_t((x * 53 + y * 97 + w) % 256);
        std::vector<uint32_t> before(72);
        std::memcpy(before.data(), s->row(0), 72 * 4);
        Canvas c(*s);
        c.set_text_color(Rgb{60, 155, 225});
        if (run) {
          Canvas::CoverageRun r(c);
          r.draw({2, 1}, *mask);
        } else {
          c.draw_coverage({2, 1}, *mask, mask->bounds());
        }
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 24; ++x) {
            const uint32_t d = before[size_t(y * 24 + x)];
            const bool inside = y >= 1 && x >= 2 && x < 2 + w;
            const uint32_t a = inside ? mask->row(y - 1)[x - 2] : 0;
            uint32_t want = d;
            if (a) {
              want = 0;
              for (int sh = 0; sh < 32; sh += 8) {
                const uint32_t sc = src >> sh & 0xff, dc = (d | fill) >> sh & 0xff;
                want |= (sc * a + dc * (255 - a) + 127) / 255 << sh;
              }
            }
            ASSERT_EQ(reinterpret_cast<const uint32_t*>(s->row(y))[x], want)
                << int(f) << " width " << w << (run ? " run" : "") << " at " << x << "," << y;
          }
      }
  }
}

}  // namespace
