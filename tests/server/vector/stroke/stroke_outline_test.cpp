// Wide-line outlines filled by the polygon filler: widths, joins, ends, closed paths and
// curve segments.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "server/objects/lookup.h"
#include "server/vector/gbox/scales.h"
#include "server/vector/geometry/curves.h"
#include "server/vector/geometry/path_walk.h"
#include "server/vector/polygon.h"
#include "server/vector/stroke/end_outline.h"
#include "server/vector/stroke/line_style.h"
#include "server/vector/stroke/stroke_bezier.h"
#include "server/vector/stroke/stroke_outline.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

using Points = std::vector<path_point>;
constexpr int32_t U = 256;

path_point pt(int32_t x, int32_t y, uint8_t flags = 0) {
  path_point p{x, y};
  p.flags = flags;
  return p;
}

struct Outline {
  Points p;
  int32_t first = 0, second = 0;
  bool made = false;
  int loops() const {
    return int(std::count_if(p.begin(), p.end(), [](const path_point& q) { return q.subpath_flags & kSubpathEnd; }));
  }
  QeRect bounds() const {
    QeRect r{};
    points_bounds(p.data(), int32_t(p.size()), &r, 256, 0, 0);
    return r;
  }
};

class Stroke : public RasterTest {
 protected:
  display_rec style_{};
  void TearDown() override {
    clear_state_flag(208);
    RasterTest::TearDown();
  }
  Outline stroke(const Points& path, int32_t width, uint32_t style, int curves = 0,
                 const figure_style* aspect = nullptr) {
    style_.line_style = int32_t(style);
    Outline o;
    path_point* out = stroke_outline(&style_, path.data(), int32_t(path.size()), nullptr, &o.first, &o.second,
                                     curves, nullptr, nullptr, width, aspect);
    if (out) o.p.assign(out, out + o.first + o.second), o.made = true;
    mem_free(out);
    return o;
  }
  // Coverage rows of the outline filled into an 8-bit mask, '.' for 0, '#' for 255, else
  // the tens digit of coverage / 26.
  static std::vector<std::string> fill_rows(Outline o, int32_t w, int32_t h) {
    TestSurface s(8, w, h);
    set_state_flag(208);
    fill_polygon(&s.d, o.p.data(), int32_t(o.p.size()), 255, kFillSubPixel, nullptr, 0);
    std::vector<std::string> rows;
    for (int32_t y = 0; y < h; ++y) {
      std::string r;
      for (int32_t x = 0; x < w; ++x) {
        const int v = *s.at(x, y);
        r += v == 0 ? '.' : v == 255 ? '#' : char('0' + v / 26);
      }
      rows.push_back(r);
    }
    return rows;
  }
};

TEST_F(Stroke, WidthOfOnePixelHasNoHalfWidth) {
  const Outline o = stroke({pt(2 * U, 5 * U), pt(12 * U, 5 * U)}, U, 0);
  ASSERT_TRUE(o.made);
  for (const path_point& p : o.p) EXPECT_EQ(p.y, 5 * U);
}

TEST_F(Stroke, HorizontalLineCoverage) {
  // 3 pixels wide less the anti-aliased pixel, centred half a pixel down: soft rows both sides.
  const Outline o = stroke({pt(2 * U, 5 * U + 128), pt(12 * U, 5 * U + 128)}, 3 * U, 0);
  const std::vector<std::string> want = {
      "................", "................", "................", "................",
      "..4444444444....", "..##########....", "..4444444444....", "................",
  };
  EXPECT_EQ(fill_rows(o, 16, 8), want);
}

TEST_F(Stroke, ClosedRectangleWithRoundJoinsMakesTwoLoops) {
  const Outline o = stroke({pt(4 * U, 4 * U, kPathClosed), pt(20 * U, 4 * U), pt(20 * U, 16 * U), pt(4 * U, 16 * U)},
                           9 * U, kJoinRound);
  ASSERT_TRUE(o.made);
  EXPECT_EQ(o.loops(), 2);
  ASSERT_GT(o.first, 8) << "the outer loop carries arcs at its corners";
  const int32_t h = 4 * U;
  // Outer loop: points beyond both edges near each corner lie on the arc (none at the sharp corner).
  int arc_points = 0;
  for (int32_t i = 0; i < o.first; ++i) {
    const path_point& p = o.p[size_t(i)];
    EXPECT_FALSE(p.x == 20 * U + h && p.y == 4 * U - h) << "no sharp outer corner";
    if (p.x > 20 * U && p.y < 4 * U) ++arc_points;
  }
  EXPECT_GT(arc_points, 2);
  // Inner loop: the four sharp corners of the inset rectangle.
  Points inner(o.p.begin() + o.first, o.p.end());
  for (const GeoPoint c : {GeoPoint{4 * U + h, 4 * U + h}, GeoPoint{20 * U - h, 4 * U + h},
                           GeoPoint{20 * U - h, 16 * U - h}, GeoPoint{4 * U + h, 16 * U - h}})
    EXPECT_TRUE(std::any_of(inner.begin(), inner.end(), [&](const path_point& p) {
      return std::abs(p.x - c.x) <= 2 && std::abs(p.y - c.y) <= 2;
    })) << c.x << "," << c.y;
  // Filled: the ring, the hole left empty.
  const std::vector<std::string> rows = fill_rows(o, 26, 22);
  const std::vector<std::string> top = {".169################961...", "19####################91..",
                                        "6######################5.."};
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3), top);
  EXPECT_EQ(rows[10], "########........########..");
}

TEST_F(Stroke, RunningStraightBackGivesNoSpike) {
  struct Case {
    Points path;
  } cases[] = {
      {{pt(8 * U, 8 * U), pt(18 * U, 8 * U), pt(4 * U, 8 * U)}},   // back past the start
      {{pt(2 * U, 8 * U), pt(18 * U, 8 * U), pt(6 * U, 8 * U)}},   // back not so far
  };
  for (uint32_t join : {0u, kJoinMitreLimited, kJoinRound}) {
    for (const Case& c : cases) {
      const Outline o = stroke(c.path, 3 * U, join);
      ASSERT_TRUE(o.made);
      const QeRect b = o.bounds();
      EXPECT_LE(b.x + b.w, 19) << join;
      EXPECT_GE(b.y, 7);
      EXPECT_LE(b.y + b.h, 9);
    }
  }
  // The longer way back is covered whole, 4 to 18 pixels.
  const std::vector<std::string> rows = fill_rows(stroke(cases[0].path, 3 * U, 0), 22, 10);
  EXPECT_EQ(rows[7], "....##############....");
}

TEST_F(Stroke, ArrowOnALineShorterThanItsSetbackIsDrawnAlone) {
  const Outline o = stroke({pt(10 * U, 8 * U), pt(11 * U, 8 * U)}, 3 * U, 0x6000);
  ASSERT_TRUE(o.made);
  ASSERT_EQ(o.p.size(), 3u) << "the arrow's triangle only";
  EXPECT_EQ(o.loops(), 1);
  EXPECT_TRUE(std::any_of(o.p.begin(), o.p.end(), [](const path_point& p) { return p.x == 11 * U && p.y == 8 * U; }))
      << "the tip is the end point";
  // On a long line the arrow is joined onto the shortened line.
  const Outline l = stroke({pt(2 * U, 8 * U), pt(18 * U, 8 * U)}, 3 * U, 0x6000);
  const std::vector<std::string> rows = fill_rows(l, 22, 16);
  EXPECT_EQ(rows[7].substr(0, 9), "..#######");
  EXPECT_EQ(rows[4][2], '.');
  EXPECT_NE(rows[4][10], '.') << "a barb";
}

TEST_F(Stroke, MitreLimitKeepsRightAnglesSharpAndCutsSharpCorners) {
  const Outline right = stroke({pt(2 * U, 4 * U), pt(12 * U, 4 * U), pt(12 * U, 14 * U)}, 5 * U, kJoinMitreLimited);
  EXPECT_TRUE(std::any_of(right.p.begin(), right.p.end(),
                          [](const path_point& p) { return p.x == 14 * U && p.y == 2 * U; }))
      << "the outer corner at the crossing of both edges";
  // A corner of about 8 degrees: cut four widths (4 x 512) past the corner point.
  const Outline sharp = stroke({pt(2 * U, 4 * U), pt(30 * U, 6 * U), pt(2 * U, 8 * U)}, 3 * U, kJoinMitreLimited);
  const QeRect b = sharp.bounds();
  EXPECT_EQ(b.x + b.w, 38);
  // The plain mitre of join style 0 makes the same right angle.
  const Outline plain = stroke({pt(2 * U, 4 * U), pt(12 * U, 4 * U), pt(12 * U, 14 * U)}, 5 * U, 0);
  EXPECT_EQ(plain.p.size(), right.p.size());
}

TEST_F(Stroke, CurveSegmentWithOneHandleIsQuadratic) {
  const GeoPoint a{0, 0}, h{5120, 0}, b{5120, 5120};
  Points l1, r1, l2, r2, l3, r3;
  stroke_bezier(std::array<GeoPoint, 4>{a, h, b, b}.data(), 512, &l1, &r1, 1);
  stroke_bezier(std::array<GeoPoint, 4>{a, h, h, b}.data(), 512, &l2, &r2, 1);
  stroke_bezier(std::array<GeoPoint, 4>{a, {2560, 0}, {5120, 2560}, b}.data(), 512, &l3, &r3, 1);
  ASSERT_EQ(l1.size(), l2.size());
  for (size_t i = 0; i < l1.size(); ++i) EXPECT_TRUE(l1[i].x == l2[i].x && l1[i].y == l2[i].y) << i;
  EXPECT_NE(l1.size() == l3.size() && l1[l1.size() / 2].x == l3[l3.size() / 2].x, true);
  for (const path_point& p : l1) EXPECT_EQ(p.subpath_flags, kEdgeDown);
  for (const path_point& p : r1) EXPECT_EQ(p.subpath_flags, kEdgeUp);
  // Offsets lie half a width from the curve's ends.
  EXPECT_EQ(l1.front().x, 0); EXPECT_EQ(l1.front().y, -512);
  EXPECT_EQ(r1.back().x, 5120 - 512); EXPECT_EQ(r1.back().y, 5120);
}

TEST_F(Stroke, SmoothPolygonIsStrokedAlongItsCurves) {
  const uint8_t k = kCurvePoint;
  const Outline o = stroke({pt(4 * U, 4 * U, k | kPathClosed), pt(28 * U, 4 * U, k), pt(28 * U, 28 * U, k),
                            pt(4 * U, 28 * U, k)}, 3 * U, 0, kStrokeCurves);
  ASSERT_TRUE(o.made);
  EXPECT_EQ(o.loops(), 2);
  const std::vector<std::string> rows = fill_rows(o, 32, 32);
  EXPECT_LT(o.bounds().y, 3) << "the sides bulge out between the points";
  EXPECT_EQ(rows[16].substr(0, 3), "#8.");
  EXPECT_NE(rows[4][4], '.') << "the curve runs through the points";
  EXPECT_EQ(rows[16][16], '.') << "the middle stays empty";
  EXPECT_NE(rows[16].find('#'), std::string::npos);
}

TEST_F(Stroke, EndShapes) {
  // Every end digit leaves the line's pixels at the start and marks pixels around the end.
  for (uint32_t end : {1u, 2u, 4u, 5u, 6u, 7u, 8u, 9u}) {
    const Outline o = stroke({pt(4 * U, 15 * U), pt(60 * U, 15 * U)}, 5 * U, end << 12 | (end << 20));
    ASSERT_TRUE(o.made) << end;
    const QeRect b = o.bounds();
    EXPECT_EQ(b.y < 13, end >= 5) << end << ": symbols reach beyond the line's half width";
    const std::vector<std::string> rows = fill_rows(o, 64, 30);
    EXPECT_EQ(rows[15][32], '#') << end;
    if (end == 4) {
      EXPECT_EQ(b.x, 2) << "square ends reach half a width out";
    }
    if (end == 2) {
      EXPECT_EQ(b.x, 4);
    }
  }
}

TEST_F(Stroke, StretchedFiguresTakeTheirDirectionsAsDrawn) {
  // A 45-degree line whose x will be doubled runs at atan(1/2): its offsets turn with it.
  figure_style aspect{};
  aspect.transform_flags = kModeStretchX;
  aspect.stretch_num = 2, aspect.stretch_den = 1;
  const Points line = {pt(4 * U, 4 * U), pt(14 * U, 14 * U)};
  const Outline o = stroke(line, 5 * U, 0, 0, &aspect);
  const Outline plain = stroke(line, 5 * U, 0);
  ASSERT_TRUE(o.made && plain.made);
  int32_t x, y, px, py;
  polar_point(2 * U, vector_angle(20, 10) - 90000, &x, &y);
  polar_point(2 * U, vector_angle(10, 10) - 90000, &px, &py);
  EXPECT_EQ(o.p[0].x, 4 * U + x);
  EXPECT_EQ(o.p[0].y, 4 * U + y);
  EXPECT_EQ(plain.p[0].x, 4 * U + px);
  EXPECT_EQ(plain.p[0].y, 4 * U + py);
}

TEST_F(Stroke, SquareAndCircleEndPieces) {
  const GeoPoint tip{20 * U, 10 * U}, from{0, 10 * U}, left{20 * U, 8 * U}, right{20 * U, 12 * U};
  const int32_t w = 4 * U;
  Points out;
  // Whole square: corners half a width past the end, half a width to either side.
  ASSERT_EQ(end_outline(kEndSquare, 0, tip, &from, left, right, w, &out), 2);
  EXPECT_EQ(out[0].x, 22 * U); EXPECT_EQ(out[0].y, 8 * U);
  EXPECT_EQ(out[1].x, 22 * U); EXPECT_EQ(out[1].y, 12 * U);
  // The chains' last edges bent alike turn the square with them.
  const GeoPoint bent[2] = {{19 * U, 7 * U}, {19 * U, 11 * U}};
  ASSERT_EQ(end_outline(kEndSquare, 0, tip, &from, left, right, w, &out, bent), 2);
  EXPECT_GT(out[0].y, 8 * U);
  EXPECT_GT(out[1].y, 12 * U);
  // Side-only: the chain end and one point half a width out past it.
  struct SideCase {
    uint32_t side;
    GeoPoint first, second;
  } sides[] = {{kSideLeft | kSideOnly, left, {22 * U, 8 * U}}, {kSideRight | kSideOnly, right, {22 * U, 12 * U}}};
  for (const SideCase& c : sides) {
    ASSERT_EQ(end_outline(kEndSquare, c.side, tip, &from, left, right, w, &out), 2) << c.side;
    EXPECT_TRUE(out[0].x == c.first.x && out[0].y == c.first.y) << c.side;
    EXPECT_TRUE(out[1].x == c.second.x && out[1].y == c.second.y) << c.side << ": " << out[1].x << "," << out[1].y;
  }
  // Circle: its first point is mirrored through the second, out past the line's edge.
  ASSERT_GT(end_outline(kEndCircle, 0, tip, &from, left, right, w, &out), 3);
  const GeoPoint p1 = geo(out[1]);
  const GeoPoint start{2 * p1.x - out[0].x, 2 * p1.y - out[0].y};
  int32_t d = 0;
  end_size(kEndCircle, w, nullptr, &d);
  EXPECT_NEAR(double(point_distance(&start, &tip)), double(d), 8.0) << "mirrored back, it lies on the circle";
  EXPECT_LT(std::abs(start.y - tip.y), std::abs(p1.y - tip.y)) << "the circle's start is next to the line";
}

// Proper crossings between edges of an outline that do not share a point.
int self_crossings(const Points& p) {
  auto side = [](const path_point& a, const path_point& b, const path_point& c) {
    const int64_t v = (int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(c.x) - a.x);
    return (v > 0) - (v < 0);
  };
  int n = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    for (size_t j = i + 2; j + 1 < p.size(); ++j) {
      if (i == 0 && j + 2 == p.size()) continue;  // the closing edge meets the first
      const path_point &a = p[i], &b = p[i + 1], &c = p[j], &d = p[j + 1];
      if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0) ++n;
    }
  return n;
}

// Shortened ends of curves: the chains trimmed back meet the end shape without crossing it.
TEST_F(Stroke, EndShapesOnCurvesJoinWithoutCrossings) {
  const uint8_t k = kCurvePoint;
  const Points curve = {pt(4 * U, 20 * U, k), pt(20 * U, 6 * U, k), pt(36 * U, 20 * U, k), pt(44 * U, 10 * U, k)};
  for (uint32_t style : {0x5000u, 0x9000u, 0x1000u, 0x2000u}) {
    const Outline o = stroke(curve, 5 * U, style, kStrokeCurves);
    ASSERT_TRUE(o.made) << std::hex << style;
    EXPECT_EQ(self_crossings(o.p), 0) << std::hex << style;
  }
}

TEST_F(Stroke, BadInputStaysInsideItsBuffers) {
  Points many;
  for (int32_t i = 0; i < 100000; ++i) many.push_back(pt((i % 2) * 2560, i * 256));
  EXPECT_TRUE(stroke(many, 5 * U, kJoinRound).made);
  const Points cases[] = {
      {pt(0, 0), pt(0, 0)},
      {pt(0, 0), pt(0, 0), pt(0, 0), pt(0, 0)},
      {pt(0, 0), pt(1000, 0), pt(2000, 0), pt(3000, 0)},
      {pt(-(1 << 30), -(1 << 30)), pt(1 << 30, 1 << 30), pt(-(1 << 30), 1 << 30)},
  };
  for (const Points& c : cases)
    for (uint32_t style : {0u, 0x100u, 0x300u, 0x6006100u, 0x9005000u, 0x8007000u}) {
      stroke(c, 5 * U, style);
      stroke(c, 1 << 20, style);
      stroke(c, 5 * U, style, kStrokeCurves);
    }
  // A room past the heap's reach: reported, no outline.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(stroke(many, 1 << 20, kJoinRound).made);
  mem_inject_failures(1);
  EXPECT_FALSE(stroke({pt(0, 0), pt(5000, 0)}, 5 * U, 0).made);
  mem_inject_failures(0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("calloc(size="), std::string::npos) << said;
}

}  // namespace
}  // namespace qe::test
