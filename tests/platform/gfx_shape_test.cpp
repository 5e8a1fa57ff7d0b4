// Rectangles, polygons, ellipses, arcs and focus rectangles; raster
// operations; bad input.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "tests/platform/gfx_draw_util.h"

using namespace qe::platform;
using namespace qe::platform::test;

namespace {

// A canvas on a blank surface with the test colours: pen `ink`, brush `paint`.
struct Drawing {
  explicit Drawing(PixelFormat f = PixelFormat::Xrgb8888, Size size = {24, 16})
      : surface(blank(f, size)), canvas(*surface) {
    canvas.set_pen({PenStyle::Solid, 1, ink(f)});
    canvas.set_brush({BrushStyle::Solid, paint(f)});
  }
  uint32_t pen_value() const { return canvas.pixel_value(canvas.pen().color); }
  std::string pic(const Rect& area) const { return picture(*surface, area, pen_value()); }

  std::unique_ptr<Surface> surface;
  Canvas canvas;
};

// ---------------------------------------------------------------------------
// Rectangles

TEST(Rectangle, PenOutlinesTheBoxBrushFillsInside) {
  Drawing d;
  d.canvas.rectangle(Rect::from_xywh(1, 1, 6, 5));
  EXPECT_EQ(d.pic({0, 0, 8, 7}), rows({"........",
                                       ".######.",
                                       ".#oooo#.",
                                       ".#oooo#.",
                                       ".#oooo#.",
                                       ".######.",
                                       "........"}));
}

TEST(Rectangle, NullPenBrushCoversTheBox) {
  Drawing d;
  d.canvas.set_pen({PenStyle::Null});
  d.canvas.rectangle(Rect{7, 6, 1, 1});  // reversed corners are put in order
  EXPECT_EQ(d.pic({0, 0, 8, 7}), rows({"........",
                                       ".oooooo.",
                                       ".oooooo.",
                                       ".oooooo.",
                                       ".oooooo.",
                                       ".oooooo.",
                                       "........"}));
}

TEST(Rectangle, WidePenCentredOnTheBorder) {
  Drawing d;
  d.canvas.set_pen({PenStyle::Solid, 3, Rgb{255, 255, 255}, LineCap::Flat, LineJoin::Bevel});
  d.canvas.rectangle(Rect::from_xywh(2, 2, 8, 7));
  // Flat caps and bevel joins: the band of each side, its corners cut.
  EXPECT_EQ(d.pic({0, 0, 12, 11}), rows({"............",
                                         "..########..",
                                         ".##########.",
                                         ".##########.",
                                         ".###oooo###.",
                                         ".###oooo###.",
                                         ".###oooo###.",
                                         ".##########.",
                                         ".##########.",
                                         "..########..",
                                         "............"}));
}

TEST(Rectangle, XorInvertsExactlyTheOutline) {
  for (PixelFormat f : kDepths) {
    SCOPED_TRACE(int(f));
    Drawing d(f, {10, 8});
    noise(*d.surface);
    auto before = blank(f, {10, 8});
    Canvas(*before).blit({0, 0}, *d.surface, d.surface->bounds());
    d.canvas.set_rop2(Rop2::Xor);
    d.canvas.set_brush({BrushStyle::Null});
    d.canvas.rectangle(Rect::from_xywh(2, 2, 5, 4));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool outline =
            x >= 2 && x <= 6 && y >= 2 && y <= 5 && (x == 2 || x == 6 || y == 2 || y == 5);
        const uint32_t old = before->pixel({x, y});
        EXPECT_EQ(d.surface->pixel({x, y}), outline ? old ^ d.pen_value() : old) << x << "," << y;
      }
  }
}

// ---------------------------------------------------------------------------
// Polygons

TEST(Polygon, TopLeftRuleAndOutline) {
  Drawing d;
  d.canvas.set_pen({PenStyle::Null});
  const Point square[] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
  d.canvas.polygon(square);
  // Centres on the left and top edges are inside, on the right and bottom
  // outside; the pen's closed outline takes the right and bottom edges too.
  const std::string brushed = d.pic({0, 0, 10, 8});
  d.canvas.set_pen({PenStyle::Solid, 1, Rgb{255, 255, 255}});
  d.canvas.polygon(square);
  const std::string outlined = d.pic({0, 0, 10, 8});
  const char* want[][2] = {{"..........", ".........."},
                           {"..........", ".........."},
                           {"..oooooo..", "..#######."},
                           {"..oooooo..", "..#ooooo#."},
                           {"..oooooo..", "..#ooooo#."},
                           {"..oooooo..", "..#ooooo#."},
                           {"..........", "..#######."},
                           {"..........", ".........."}};
  for (size_t y = 0; y < 8; ++y) {
    EXPECT_EQ(brushed.substr(y * 11, 10), want[y][0]) << "row " << y;
    EXPECT_EQ(outlined.substr(y * 11, 10), want[y][1]) << "row " << y;
  }
}

TEST(Polygon, NeighboursShareNoPixel) {
  // Two triangles and a fan around a point fill their union exactly once.
  const Point a[] = {{2, 2}, {14, 2}, {2, 11}};
  const Point b[] = {{14, 2}, {14, 11}, {2, 11}};
  const Point whole[] = {{2, 2}, {14, 2}, {14, 11}, {2, 11}};
  Drawing pieces, once;
  for (Drawing* d : {&pieces, &once}) {
    d->canvas.set_pen({PenStyle::Null});
    d->canvas.set_rop2(Rop2::Xor);
  }
  pieces.canvas.polygon(a);
  pieces.canvas.polygon(b);
  once.canvas.polygon(whole);
  EXPECT_EQ(bytes(*pieces.surface), bytes(*once.surface));

  Drawing fan, disc;
  for (Drawing* d : {&fan, &disc}) {
    d->canvas.set_pen({PenStyle::Null});
    d->canvas.set_rop2(Rop2::Xor);
  }
  const Point c{11, 7};
  std::vector<Point> ring;
  for (int i = 0; i < 7; ++i)
    ring.push_back({int(std::lround(11 + 9 * std::cos(i * 2 * std::numbers::pi / 7))),
                    int(std::lround(7 + 6 * std::sin(i * 2 * std::numbers::pi / 7)))});
  for (size_t i = 0; i < ring.size(); ++i) {
    const Point tri[] = {c, ring[i], ring[(i + 1) % ring.size()]};
    fan.canvas.polygon(tri);
  }
  disc.canvas.polygon(ring);
  EXPECT_EQ(bytes(*fan.surface), bytes(*disc.surface));
}

TEST(Polygon, EvenOddLeavesTheStarsMiddleOut) {
  Drawing d(PixelFormat::Xrgb8888, {40, 40});
  d.canvas.set_pen({PenStyle::Null});
  std::vector<Point> star;
  for (int i = 0; i < 5; ++i) {
    const double t = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    star.push_back({int(std::lround(20 + 18 * std::cos(t))), int(std::lround(20 + 18 * std::sin(t)))});
  }
  d.canvas.polygon(star);
  EXPECT_EQ(d.surface->pixel({20, 20}), 0u);           // middle: crossed twice
  EXPECT_NE(d.surface->pixel({20, 6}), 0u);            // top point
  EXPECT_EQ(d.surface->pixel({1, 1}), 0u);
}

// ---------------------------------------------------------------------------
// Ellipses and arcs

TEST(Ellipse, FittedIntoTheBox) {
  Drawing d;
  d.canvas.set_brush({BrushStyle::Null});
  d.canvas.ellipse({0, 0, 11, 7});
  EXPECT_EQ(d.pic({0, 0, 12, 8}), rows({"...#####....",
                                        ".##.....##..",
                                        "#.........#.",
                                        "#.........#.",
                                        "#.........#.",
                                        ".##.....##..",
                                        "...#####....",
                                        "............"}));
  // The same outline as an arc whose rays coincide.
  Drawing a;
  a.canvas.arc({0, 0, 11, 7}, {3, -4}, {3, -4});
  EXPECT_EQ(a.pic({0, 0, 12, 8}), d.pic({0, 0, 12, 8}));
}

// Outline pixels form one closed 8-connected curve.
bool closed_curve(const std::vector<Point>& px) {
  if (px.empty()) return false;
  std::vector<bool> seen(px.size());
  std::vector<size_t> todo{0};
  seen[0] = true;
  size_t reached = 1;
  while (!todo.empty()) {
    const Point p = px[todo.back()];
    todo.pop_back();
    for (size_t j = 0; j < px.size(); ++j)
      if (!seen[j] && std::abs(px[j].x - p.x) <= 1 && std::abs(px[j].y - p.y) <= 1) {
        seen[j] = true;
        ++reached;
        todo.push_back(j);
      }
  }
  return reached == px.size();
}

TEST(Ellipse, EverySizeIsSymmetricConnectedAndTouchesItsBox) {
  for (int w = 1; w <= 26; ++w)
    for (int h = 1; h <= 20; ++h) {
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      Drawing d(PixelFormat::Xrgb8888, {32, 26});
      const Rect box = Rect::from_xywh(3, 2, w, h);
      d.canvas.ellipse(box);
      const uint32_t pen = d.pen_value();
      std::vector<Point> outline;
      Rect seen{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
      for (Point p : lit(*d.surface)) {
        ASSERT_TRUE(box.contains(p));
        // Mirror images about both centre lines carry the same colour.
        const uint32_t v = d.surface->pixel(p);
        ASSERT_EQ(d.surface->pixel({box.left + box.right - 1 - p.x, p.y}), v);
        ASSERT_EQ(d.surface->pixel({p.x, box.top + box.bottom - 1 - p.y}), v);
        if (v == pen) outline.push_back(p);
        seen = {std::min(seen.left, p.x), std::min(seen.top, p.y), std::max(seen.right, p.x + 1),
                std::max(seen.bottom, p.y + 1)};
      }
      EXPECT_EQ(seen, box);
      EXPECT_TRUE(closed_curve(outline));
      // Inside the outline the brush leaves no gap: each row is one run.
      for (int y = box.top; y < box.bottom; ++y) {
        int runs = 0;
        for (int x = box.left; x < box.right; ++x)
          if (d.surface->pixel({x, y}) && !d.surface->pixel({x - 1, y})) ++runs;
        EXPECT_EQ(runs, 1) << "row " << y;
      }
      // Without a pen the brush covers the same pixels.
      Drawing n(PixelFormat::Xrgb8888, {32, 26});
      n.canvas.set_pen({PenStyle::Null});
      n.canvas.ellipse(box);
      for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 32; ++x)
          ASSERT_EQ(n.surface->pixel({x, y}) != 0, d.surface->pixel({x, y}) != 0) << x << "," << y;
    }
}

TEST(Arc, RunsCounterClockwiseFromStartToEnd) {
  const Rect box{0, 0, 21, 15};  // centre (10, 7)
  auto arc = [&](Point start, Point end) {
    Drawing d(PixelFormat::Xrgb8888, {24, 16});
    d.canvas.arc(box, start, end);
    return lit(*d.surface);
  };
  // From the right to the top: the top-right quarter only.
  const auto quarter = arc({20, 7}, {10, 0});
  ASSERT_FALSE(quarter.empty());
  for (Point p : quarter) EXPECT_TRUE(p.x >= 10 && p.y <= 7) << p.x << "," << p.y;
  EXPECT_TRUE(std::count(quarter.begin(), quarter.end(), Point{20, 7}));
  EXPECT_TRUE(std::count(quarter.begin(), quarter.end(), Point{10, 0}));
  // From the bottom to the top through the right: the right half.
  const auto right = arc({10, 30}, {10, -5});
  for (Point p : right) EXPECT_GE(p.x, 10);
  EXPECT_TRUE(std::count(right.begin(), right.end(), Point{20, 7}));
  // And the other way round: the left half.
  const auto left = arc({10, -5}, {10, 30});
  for (Point p : left) EXPECT_LE(p.x, 10);
  EXPECT_TRUE(std::count(left.begin(), left.end(), Point{0, 7}));
}

// ---------------------------------------------------------------------------
// Focus rectangles

TEST(FocusRect, InvertsEveryOtherBorderPixel) {
  for (PixelFormat f : kDepths) {
    SCOPED_TRACE(int(f));
    Drawing d(f, {12, 10});
    noise(*d.surface);
    const auto before = bytes(*d.surface);
    auto copy = blank(f, {12, 10});
    Canvas(*copy).blit({0, 0}, *d.surface, d.surface->bounds());
    d.canvas.set_rop2(Rop2::And);  // ignored
    d.canvas.set_origin({1, 0});
    d.canvas.focus_rect({1, 2, 9, 8});  // device columns 2..9, rows 2..7
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool border = x >= 2 && x <= 9 && y >= 2 && y <= 7 &&
                            (x == 2 || x == 9 || y == 2 || y == 7);
        const bool inverted = border && (x + y) % 2 == 0;
        EXPECT_EQ(d.surface->pixel({x, y}) != copy->pixel({x, y}), inverted) << x << "," << y;
      }
    d.canvas.focus_rect({1, 2, 9, 8});
    EXPECT_EQ(bytes(*d.surface), before);
  }
}

// ---------------------------------------------------------------------------
// Raster operations

using Shape = std::function<void(Canvas&)>;

const Point kFive[] = {{2, 2}, {20, 3}, {17, 13}, {4, 11}, {2, 2}};
const Point kCrossing[] = {{1, 1}, {22, 14}, {22, 1}, {1, 14}, {12, 0}};

const struct {
  const char* name;
  Shape draw;
} kShapes[] = {
    {"closed five-point polyline", [](Canvas& c) { c.polyline(kFive); }},
    {"brushed rectangle", [](Canvas& c) { c.rectangle({3, 2, 19, 13}); }},
    {"ellipse", [](Canvas& c) { c.ellipse({1, 1, 22, 15}); }},
    {"dashed polyline",
     [](Canvas& c) {
       c.set_pen({PenStyle::DashDot, 1, c.pen().color});
       c.polyline(kCrossing);
     }},
    {"crossing polyline", [](Canvas& c) { c.polyline(kCrossing); }},
    {"wide crossing polyline",
     [](Canvas& c) {
       c.set_pen({PenStyle::Solid, 5, c.pen().color, LineCap::Square, LineJoin::Bevel});
       c.polyline(kCrossing);
     }},
    {"polygon with pen and brush", [](Canvas& c) { c.polygon(kCrossing); }},
    {"wide polygon",
     [](Canvas& c) {
       c.set_pen({PenStyle::Solid, 4, c.pen().color});
       c.polygon(kFive);
     }},
    {"wide ellipse",
     [](Canvas& c) {
       c.set_pen({PenStyle::Solid, 3, c.pen().color});
       c.ellipse({4, 3, 20, 13});
     }},
    {"arc", [](Canvas& c) { c.arc({1, 1, 22, 15}, {22, 0}, {0, 14}); }},
    {"lines",
     [](Canvas& c) {
       c.move_to({0, 0});
       c.line_to({23, 15});
       c.line_to({0, 15});
       c.line_to({23, 0});
     }},
};

TEST(RasterOps, XorTwiceRestoresTheSurface) {
  for (PixelFormat f : kDepths)
    for (const auto& shape : kShapes) {
      SCOPED_TRACE(testing::Message() << shape.name << ", format " << int(f));
      Drawing d(f);
      noise(*d.surface);
      const auto before = bytes(*d.surface);
      d.canvas.set_rop2(Rop2::Xor);
      shape.draw(d.canvas);
      EXPECT_NE(bytes(*d.surface), before);
      d.canvas.set_pen({PenStyle::Solid, 1, ink(f)});
      shape.draw(d.canvas);
      EXPECT_EQ(bytes(*d.surface), before);
    }
}

TEST(RasterOps, EachPixelOncePerCall) {
  // On a blank surface, XOR gives what copy gives only if no pixel is hit twice.
  for (PixelFormat f : kDepths)
    for (const auto& shape : kShapes) {
      if (std::string(shape.name) == "lines") continue;  // three calls
      SCOPED_TRACE(testing::Message() << shape.name << ", format " << int(f));
      Drawing copy(f), xored(f);
      xored.canvas.set_rop2(Rop2::Xor);
      shape.draw(copy.canvas);
      shape.draw(xored.canvas);
      EXPECT_EQ(bytes(*xored.surface), bytes(*copy.surface));
      EXPECT_FALSE(copy.surface->damage().empty());
    }
}

TEST(RasterOps, AndOrCombineWithTheOldPixels) {
  for (Rop2 op : {Rop2::And, Rop2::Or}) {
    Drawing d(PixelFormat::Rgb565, {8, 4});
    noise(*d.surface);
    auto before = blank(PixelFormat::Rgb565, {8, 4});
    Canvas(*before).blit({0, 0}, *d.surface, d.surface->bounds());
    d.canvas.set_pen({PenStyle::Solid, 1, Rgb{0, 255, 0}});
    d.canvas.set_rop2(op);
    d.canvas.move_to({0, 1});
    d.canvas.line_to({8, 1});
    const uint32_t v = d.pen_value();
    for (int x = 0; x < 8; ++x) {
      const uint32_t old = before->pixel({x, 1});
      EXPECT_EQ(d.surface->pixel({x, 1}), op == Rop2::And ? (old & v) : (old | v));
      EXPECT_EQ(d.surface->pixel({x, 2}), before->pixel({x, 2}));
    }
  }
}

TEST(RasterOps, ClipRegionLimitsEveryPrimitive) {
  Region clip(Rect{0, 0, 6, 16});
  clip.unite(Rect{14, 4, 24, 9});
  for (const auto& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    Drawing d;
    d.canvas.set_clip(clip);
    shape.draw(d.canvas);
    for (Point p : lit(*d.surface)) EXPECT_TRUE(clip.contains(p)) << p.x << "," << p.y;
    for (const Rect& r : d.surface->damage().rects()) EXPECT_TRUE(clip.contains(r));
  }
}

// ---------------------------------------------------------------------------
// Bad input

// A surface inside a larger buffer whose margins must stay untouched.
struct Guarded {
  static constexpr int kW = 48, kH = 40, kMargin = 64;
  explicit Guarded(PixelFormat f) {
    const size_t bpp = size_t(bits_per_pixel(f)) / 8;
    stride = kW * bpp + 2 * kMargin;
    buffer.assign(stride * (kH + 2) + 2 * kMargin, 0xab);
    surface = Surface::wrap(f, {kW, kH}, buffer.data() + stride + kMargin, stride,
                            stride * kH);
    EXPECT_TRUE(surface);
    for (int y = 0; y < kH; ++y) std::memset(surface->row(y), 0, kW * bpp);
  }
  bool margins_intact() const {
    const size_t bpp = size_t(bits_per_pixel(surface->format())) / 8;
    for (size_t i = 0; i < buffer.size(); ++i) {
      const size_t r = i / stride, c = i % stride;
      const bool inside = r >= 1 && r <= size_t(kH) && c >= size_t(kMargin) &&
                          c < size_t(kMargin) + kW * bpp;
      if (!inside && buffer[i] != 0xab) return false;
    }
    return true;
  }
  size_t stride;
  std::vector<uint8_t> buffer;
  std::unique_ptr<Surface> surface;
};

constexpr int32_t kHuge = 1 << 30;

TEST(BadInput, HugeCoordinatesAreClipped) {
  for (PixelFormat f : kDepths)
    for (int width : {1, 3, 6}) {
      SCOPED_TRACE(testing::Message() << "format " << int(f) << " width " << width);
      Guarded g(f);
      Canvas c(*g.surface);
      c.set_pen({PenStyle::Solid, width, ink(f)});
      c.set_brush({BrushStyle::Solid, paint(f)});
      c.move_to({-kHuge, -kHuge});
      c.line_to({kHuge, kHuge});
      EXPECT_NE(g.surface->pixel({20, 20}), 0u);  // the diagonal crosses the surface
      c.move_to({INT32_MIN, 5});
      c.line_to({INT32_MAX, 5});
      c.set_origin({kHuge, -kHuge});
      c.move_to({0, 0});
      c.line_to({-kHuge - kHuge, kHuge + 30});
      c.set_origin({});
      const Point poly[] = {{-kHuge, -kHuge}, {kHuge, 3}, {-kHuge, kHuge}, {INT32_MAX, INT32_MIN}};
      c.polygon(poly);
      c.polyline(poly);
      c.rectangle({-kHuge, -kHuge, kHuge, kHuge});
      c.ellipse({-kHuge, -kHuge, kHuge, kHuge});
      c.ellipse({-kHuge, 10, kHuge, kHuge});  // its top crosses row 10
      c.arc({-kHuge, -kHuge, kHuge, kHuge}, {0, 0}, {0, 0});
      c.focus_rect({-kHuge, -kHuge, kHuge, 7});
      EXPECT_TRUE(g.margins_intact());
    }
}

TEST(BadInput, HugeEllipseTopIsAtItsBox) {
  Guarded g(PixelFormat::Xrgb8888);
  Canvas c(*g.surface);
  c.set_pen({PenStyle::Solid, 1, Rgb{255, 255, 255}});
  c.set_brush({BrushStyle::Null});
  c.ellipse({-kHuge, 10, kHuge, kHuge});
  // Centre column -1/2: the top row around x = 0 is outline, the rows above are empty.
  for (int x = 0; x < Guarded::kW; ++x) {
    EXPECT_EQ(g.surface->pixel({x, 9}), 0u);
    EXPECT_NE(g.surface->pixel({x, 10}), 0u);
  }
}

TEST(BadInput, DegenerateShapesDrawNothing) {
  Drawing d;
  const Point one[] = {{5, 5}};
  d.canvas.polygon({});
  d.canvas.polygon(one);
  d.canvas.polyline({});
  d.canvas.polyline(one);
  for (const Rect r : {Rect{5, 5, 5, 9}, Rect{5, 5, 9, 5}, Rect{}}) {
    d.canvas.rectangle(r);
    d.canvas.ellipse(r);
    d.canvas.arc(r, {0, 0}, {1, 1});
    d.canvas.focus_rect(r);
  }
  d.canvas.set_pen({PenStyle::Null});
  d.canvas.move_to({1, 1});
  d.canvas.line_to({10, 10});
  d.canvas.polyline(kFive);
  EXPECT_TRUE(lit(*d.surface).empty());
  EXPECT_TRUE(d.surface->damage().empty());
  EXPECT_EQ(d.canvas.position(), (Point{10, 10}));
}

TEST(BadInput, HundredThousandPointPolygons) {
  constexpr int kN = 100000;
  std::vector<Point> circle(kN), zigzag(kN);
  for (int i = 0; i < kN; ++i) {
    const double t = i * 2 * std::numbers::pi / kN;
    circle[size_t(i)] = {int(std::lround(24 + 15 * std::cos(t))), int(std::lround(20 + 15 * std::sin(t)))};
    zigzag[size_t(i)] = {(i % 2) ? kHuge : -kHuge, -kHuge + i * (kHuge / (kN / 2))};
  }
  for (int width : {1, 3}) {
    Guarded g(PixelFormat::Rgb888);
    Canvas c(*g.surface);
    c.set_pen({PenStyle::Solid, width, Rgb{255, 255, 255}});
    c.set_brush({BrushStyle::Solid, Rgb{0, 0, 255}});
    c.polygon(circle);
    EXPECT_NE(g.surface->pixel({24, 20}), 0u);
    EXPECT_EQ(g.surface->pixel({2, 2}), 0u);
    c.polygon(zigzag);
    c.polyline(zigzag);
    EXPECT_TRUE(g.margins_intact());
  }
}

}  // namespace
