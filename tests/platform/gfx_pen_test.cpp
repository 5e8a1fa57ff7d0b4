// Cosmetic lines, dash patterns and wide pens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "tests/platform/gfx_draw_util.h"

using namespace qe::platform;
using namespace qe::platform::test;

namespace {

std::set<std::pair<int, int>> as_set(const std::vector<Point>& pts) {
  std::set<std::pair<int, int>> s;
  for (Point p : pts) s.insert({p.x, p.y});
  return s;
}

std::vector<Point> draw_line(PixelFormat f, Point a, Point b, Size size = {41, 41}) {
  auto s = blank(f, size);
  Canvas c(*s);
  c.set_pen({PenStyle::Solid, 1, ink(f)});
  c.move_to(a);
  c.line_to(b);
  return lit(*s);
}

// ---------------------------------------------------------------------------
// Cosmetic lines

TEST(CosmeticLine, SixteenDirectionsOnEveryDepth) {
  const Point from{20, 20};
  const Point to[] = {{30, 20}, {30, 25}, {30, 30}, {25, 30}, {20, 30}, {15, 30}, {10, 30}, {10, 25},
                      {10, 20}, {10, 15}, {10, 10}, {15, 10}, {20, 10}, {25, 10}, {30, 10}, {30, 13}};
  for (PixelFormat f : kDepths) {
    for (Point b : to) {
      SCOPED_TRACE(testing::Message() << "format " << int(f) << " to " << b.x << "," << b.y);
      const auto px = draw_line(f, from, b);
      const int dx = b.x - from.x, dy = b.y - from.y;
      const int n = std::max(std::abs(dx), std::abs(dy));
      ASSERT_EQ(int(px.size()), n);
      const auto set = as_set(px);
      EXPECT_TRUE(set.count({from.x, from.y}));
      EXPECT_FALSE(set.count({b.x, b.y}));
      // One pixel per step of the major axis, each next to the one before.
      const bool x_major = std::abs(dx) >= std::abs(dy);
      std::vector<Point> path(px);
      std::sort(path.begin(), path.end(), [&](Point p, Point q) {
        const int dp = x_major ? std::abs(p.x - from.x) : std::abs(p.y - from.y);
        const int dq = x_major ? std::abs(q.x - from.x) : std::abs(q.y - from.y);
        return dp < dq;
      });
      for (int i = 0; i < n; ++i) {
        const Point p = path[size_t(i)];
        EXPECT_EQ(x_major ? std::abs(p.x - from.x) : std::abs(p.y - from.y), i);
        if (i > 0) {
          EXPECT_LE(std::abs(p.x - path[size_t(i) - 1].x), 1);
          EXPECT_LE(std::abs(p.y - path[size_t(i) - 1].y), 1);
        }
      }
    }
  }
}

TEST(CosmeticLine, HandListedPixels) {
  struct Case {
    Point to;
    std::vector<Point> pixels;
  };
  const Case cases[] = {
      {{26, 22}, {{20, 20}, {21, 20}, {22, 21}, {23, 21}, {24, 21}, {25, 22}}},
      // Ties go to the smaller coordinate, whichever way the line runs.
      {{24, 22}, {{20, 20}, {21, 20}, {22, 21}, {23, 21}}},
      {{16, 18}, {{17, 18}, {18, 19}, {19, 19}, {20, 20}}},
      {{18, 15}, {{20, 20}, {20, 19}, {19, 18}, {19, 17}, {18, 16}}},
  };
  for (const Case& c : cases) {
    const auto got = as_set(draw_line(PixelFormat::Xrgb8888, {20, 20}, c.to));
    const auto want = as_set(c.pixels);
    EXPECT_EQ(got, want) << "to " << c.to.x << "," << c.to.y;
  }
}

TEST(CosmeticLine, ReverseLineLightsTheSamePixels) {
  const std::pair<Point, Point> lines[] = {{{3, 4}, {37, 17}}, {{5, 30}, {9, 2}},   {{0, 0}, {40, 20}},
                                           {{40, 1}, {2, 39}}, {{11, 11}, {29, 14}}, {{7, 36}, {33, 35}}};
  for (auto [a, b] : lines) {
    auto forward = as_set(draw_line(PixelFormat::Xrgb8888, a, b));
    auto backward = as_set(draw_line(PixelFormat::Xrgb8888, b, a));
    forward.insert({b.x, b.y});
    backward.insert({a.x, a.y});
    EXPECT_EQ(forward, backward);
  }
}

TEST(CosmeticLine, ClipAndOriginCutWithoutMovingPixels) {
  // The visible part of a clipped line is the same pixels as unclipped.
  const auto whole = as_set(draw_line(PixelFormat::Xrgb8888, {-7, 3}, {45, 29}));
  auto s = blank(PixelFormat::Xrgb8888, {41, 41});
  Canvas c(*s);
  c.set_clip(Rect{10, 0, 25, 41});
  c.set_origin({-3, 2});
  c.set_pen({PenStyle::Solid, 1, Rgb{255, 255, 255}});
  c.move_to({-4, 1});
  c.line_to({48, 27});
  std::set<std::pair<int, int>> want;
  for (auto p : whole)
    if (p.first >= 10 && p.first < 25) want.insert(p);
  EXPECT_EQ(as_set(lit(*s)), want);
  EXPECT_EQ(s->damage().bounds().left, 10);
}

// Polylines along the axes are drawn as boxes under a one-rectangle clip; the
// reference is the traced path, which a clip of several rectangles keeps (an
// extra pixel far from every path).
TEST(CosmeticLine, AxisPolylinesLightTheTracedPixels) {
  const struct {
    const char* name;
    std::vector<Point> path;
    Rect clip;
  } cases[] = {
      {"closed box", {{2, 2}, {12, 2}, {12, 8}, {2, 8}, {2, 2}}, {0, 0, 20, 12}},
      {"reversed box", {{12, 8}, {2, 8}, {2, 2}, {12, 2}, {12, 8}}, {0, 0, 20, 12}},
      {"cut by the clip", {{-5, 3}, {30, 3}, {30, -4}, {6, -4}, {6, 11}}, {3, 1, 17, 9}},
      {"zero length and single steps", {{4, 4}, {4, 4}, {5, 4}, {5, 5}, {5, 4}}, {0, 0, 20, 12}},
      {"with a diagonal", {{1, 1}, {10, 1}, {15, 6}, {15, 10}}, {0, 0, 20, 12}},
      {"outside the clip", {{1, 1}, {1, 10}}, {5, 0, 20, 12}},
      {"open end to the right", {{2, 10}, {9, 10}}, {0, 0, 20, 12}},
      {"open end to the left", {{9, 10}, {2, 10}}, {0, 0, 20, 12}},
      {"open end downwards", {{15, 1}, {15, 7}}, {0, 0, 20, 12}},
      {"open end upwards", {{15, 7}, {15, 1}}, {0, 0, 20, 12}},
  };
  const Size size{24, 14};
  const Rect far{23, 13, 24, 14};
  for (PixelFormat f : kDepths)
    for (const auto& k : cases) {
      auto boxes = blank(f, size), traced = blank(f, size);
      Canvas a(*boxes), b(*traced);
      a.set_clip(k.clip);
      Region split(k.clip);
      split.unite(far);
      b.set_clip(split);
      for (Canvas* c : {&a, &b}) {
        c->set_pen({PenStyle::Solid, 1, ink(f)});
        c->polyline(k.path);
      }
      EXPECT_EQ(bytes(*boxes), bytes(*traced)) << k.name << " " << int(f);
      EXPECT_EQ(boxes->damage().bounds(), traced->damage().bounds()) << k.name << " " << int(f);
    }
}

// ---------------------------------------------------------------------------
// Dash patterns

std::string strip(const Surface& s, int y, int n) {
  std::string out;
  for (int x = 0; x < n; ++x) out += s.pixel({x, y}) ? '#' : '.';
  return out;
}

std::string runs(std::initializer_list<int> r) {  // positive lit, negative dark
  std::string out;
  for (int n : r) out.append(size_t(std::abs(n)), n > 0 ? '#' : '.');
  return out;
}

const struct {
  PenStyle style;
  std::string pixels;
} kPatterns[] = {
    {PenStyle::Solid, runs({60})},
    {PenStyle::Dash, runs({18, -6, 18, -6, 12})},
    {PenStyle::Dot, runs({3, -3, 3, -3, 3, -3, 3, -3, 3, -3, 3, -3, 3, -3, 3, -3, 3, -3, 3, -3})},
    {PenStyle::DashDot, runs({9, -6, 3, -6, 9, -6, 3, -6, 9, -3})},
    {PenStyle::DashDotDot, runs({9, -3, 3, -3, 3, -3, 9, -3, 3, -3, 3, -3, 9, -3})},
    {PenStyle::Alternate, [] {
       std::string s;
       for (int i = 0; i < 30; ++i) s += "#.";
       return s;
     }()},
    {PenStyle::Null, std::string(60, '.')},
};

TEST(PenStyles, SixtyPixelLine) {
  for (PixelFormat f : kDepths) {
    for (const auto& p : kPatterns) {
      auto s = blank(f, {64, 3});
      Canvas c(*s);
      c.set_pen({p.style, 1, ink(f)});
      c.move_to({0, 1});
      c.line_to({60, 1});
      EXPECT_EQ(strip(*s, 1, 60), p.pixels) << "style " << int(p.style) << " format " << int(f);
    }
  }
}

// The pixels of a path of 30 pixels right and 30 down, in path order.
std::string bent_path(const Surface& s) {
  std::string out = strip(s, 1, 30);
  for (int y = 1; y < 31; ++y) out += s.pixel({30, y}) ? '#' : '.';
  return out;
}

TEST(PenStyles, PatternRunsOnAcrossJoints) {
  const Point path[] = {{0, 1}, {30, 1}, {30, 31}};
  for (const auto& p : kPatterns) {
    SCOPED_TRACE(int(p.style));
    auto s = blank(PixelFormat::Xrgb8888, {40, 40});
    Canvas c(*s);
    c.set_pen({p.style, 1, Rgb{255, 255, 255}});
    c.polyline(path);
    EXPECT_EQ(bent_path(*s), p.pixels) << "polyline";

    auto t = blank(PixelFormat::Xrgb8888, {40, 40});
    Canvas d(*t);
    d.set_pen({p.style, 1, Rgb{255, 255, 255}});
    d.move_to(path[0]);
    d.line_to(path[1]);
    d.line_to(path[2]);
    EXPECT_EQ(bent_path(*t), p.pixels) << "line_to";
  }
}

TEST(PenStyles, MoveToRestartsThePattern) {
  auto s = blank(PixelFormat::Xrgb8888, {40, 40});
  Canvas c(*s);
  c.set_pen({PenStyle::Dash, 1, Rgb{255, 255, 255}});
  c.move_to({0, 1});
  c.line_to({30, 1});
  c.move_to({30, 1});
  c.line_to({30, 31});
  EXPECT_EQ(bent_path(*s), runs({18, -6, 6, 18, -6, 6}));
}

TEST(PenStyles, PolylineIgnoresTheCanvasPattern) {
  auto s = blank(PixelFormat::Xrgb8888, {70, 3});
  Canvas c(*s);
  c.set_pen({PenStyle::Dash, 1, Rgb{255, 255, 255}});
  c.move_to({0, 2});
  c.line_to({7, 2});  // the canvas's pattern is now at 7
  const Point line[] = {{0, 1}, {60, 1}};
  c.polyline(line);
  EXPECT_EQ(strip(*s, 1, 60), kPatterns[1].pixels);
  EXPECT_EQ(c.position(), (Point{7, 2}));
}

// ---------------------------------------------------------------------------
// Wide pens

std::string wide_picture(LineCap cap, LineJoin join, std::span<const Point> path, int width = 5) {
  auto s = blank(PixelFormat::Xrgb8888, {32, 28});
  Canvas c(*s);
  c.set_pen({PenStyle::Dash, width, Rgb{255, 255, 255}, cap, join});  // wide pens are solid
  c.polyline(path);
  return picture(*s, {4, 5, 26, 24}, s->encode({255, 255, 255}));
}

TEST(WidePen, CapsOfAWidth5Line) {
  const Point line[] = {{10, 10}, {20, 10}};
  // Columns 4..25, rows 5..15: the line runs along row 10 from column 10 to 20.
  auto top = [](std::string s) { return s.substr(0, 11 * 23); };
  EXPECT_EQ(top(wide_picture(LineCap::Flat, LineJoin::Round, line)),
            rows({"......................",
                  "......................",
                  "......................",
                  "......##########......",
                  "......##########......",
                  "......##########......",
                  "......##########......",
                  "......##########......",
                  "......................",
                  "......................",
                  "......................"}));
  EXPECT_EQ(top(wide_picture(LineCap::Square, LineJoin::Round, line)),
            rows({"......................",
                  "......................",
                  "......................",
                  "....###############...",
                  "....###############...",
                  "....###############...",
                  "....###############...",
                  "....###############...",
                  "......................",
                  "......................",
                  "......................"}));
  EXPECT_EQ(top(wide_picture(LineCap::Round, LineJoin::Round, line)),
            rows({"......................",
                  "......................",
                  "......................",
                  ".....#############....",
                  "....###############...",
                  "....###############...",
                  "....###############...",
                  ".....#############....",
                  "......................",
                  "......................",
                  "......................"}));
}

TEST(WidePen, Joins) {
  // Right along row 10, then down column 20, flat caps.
  const Point bend[] = {{10, 10}, {20, 10}, {20, 20}};
  // Rows 5..23; the bend differs in rows 8 and 9 only.
  const std::string above = rows({"......................",
                                  "......................",
                                  "......................"});
  const std::string below = rows({"......#############...",
                                  "......#############...",
                                  "......#############...",
                                  "..............#####...",
                                  "..............#####...",
                                  "..............#####...",
                                  "..............#####...",
                                  "..............#####...",
                                  "..............#####...",
                                  "..............#####...",
                                  "......................",
                                  "......................",
                                  "......................",
                                  "......................"});
  // Bevel: the triangle (20,10) (20,7.5) (22.5,10) fills the outer corner.
  EXPECT_EQ(wide_picture(LineCap::Flat, LineJoin::Bevel, bend),
            above + rows({"......###########.....", "......############...."}) + below);
  // Round: the width-5 disc at (20,10).
  EXPECT_EQ(wide_picture(LineCap::Flat, LineJoin::Round, bend),
            above + rows({"......############....", "......#############..."}) + below);
}

TEST(WidePen, EvenWidthFollowsTheTopLeftRule) {
  const Point line[] = {{10, 10}, {20, 10}};
  auto s = blank(PixelFormat::Xrgb8888, {32, 28});
  Canvas c(*s);
  c.set_pen({PenStyle::Solid, 4, Rgb{255, 255, 255}, LineCap::Flat});
  c.polyline(line);
  const auto px = lit(*s);
  ASSERT_EQ(px.size(), 40u);
  EXPECT_EQ(px.front(), (Point{10, 8}));
  EXPECT_EQ(px.back(), (Point{19, 11}));
}

TEST(WidePen, DiagonalIsSymmetricAboutItsMiddle) {
  const Point line[] = {{6, 6}, {21, 17}};
  auto s = blank(PixelFormat::Xrgb8888, {28, 24});
  Canvas c(*s);
  c.set_pen({PenStyle::Solid, 7, Rgb{255, 255, 255}, LineCap::Round});
  c.polyline(line);
  // Odd width and round caps: point symmetric about (13.5, 11.5), unless a
  // pixel centre falls exactly on the outline.
  int asym = 0;
  for (Point p : lit(*s))
    if (!s->pixel({27 - p.x, 23 - p.y})) ++asym;
  EXPECT_LE(asym, 2);
  EXPECT_TRUE(s->pixel({6, 6}));
  EXPECT_TRUE(s->pixel({21, 17}));
}

}  // namespace
