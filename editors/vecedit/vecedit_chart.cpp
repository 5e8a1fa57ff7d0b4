#include "editors/vecedit/vecedit_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "editors/vecedit/vecedit_points.h"

namespace qe::vecedit {

namespace {

constexpr uint8_t kCurveColour = 9, kFrameColour = 15;
constexpr int32_t kDot = 3, kBand = 20;

vector_element make(int code, int32_t v1, int32_t v2, int p1 = kCurveColour, int p2 = 0) {
  vector_element e{};
  e.code = static_cast<uint8_t>(code);
  e.p1 = static_cast<uint8_t>(p1);
  e.p2 = static_cast<uint8_t>(p2);
  e.value1 = v1;
  e.value2 = v2;
  return e;
}

int32_t range_of(int kind, const std::vector<vector_element>& points) {
  int64_t largest = 0;
  for (const vector_element& p : points) largest = std::max<int64_t>(largest, std::llabs(int64_t{p.value1}));
  switch (property_class(kind)) {
    case PropertyClass::kAngle:
      for (const int32_t r : {15000, 30000, 45000, 90000, 180000})
        if (largest > 0 && r > largest) return r;
      return 360000;
    case PropertyClass::kTransparency:
      return 255;
    default:
      break;
  }
  if (largest == 0) return 50;
  int64_t p = 1;
  while (largest > 10) largest /= 10, p *= 10;
  const int64_t r = (largest < 6 ? 5 : 10) * p;
  return static_cast<int32_t>(std::min<int64_t>(r, INT32_MAX));
}

}  // namespace

ChartScale chart_scale(int kind, const std::vector<vector_element>& points, int lower, int upper,
                       const ChartGeometry& g) {
  ChartScale s{};
  s.range = range_of(kind, points);
  const double height = g.height > 0 ? g.height : 1;
  const double r = s.range;
  switch (property_class(kind)) {
    case PropertyClass::kTransparency: s.value_origin = 0, s.values_per_unit = r / height; break;
    case PropertyClass::kAngle: s.value_origin = -360000, s.values_per_unit = 720000 / height; break;
    default:
      if (kind == 4) s.value_origin = 0, s.values_per_unit = r / height;
      else if (kind == 14) s.value_origin = 0, s.values_per_unit = 250 / height;
      else s.value_origin = -r, s.values_per_unit = 2 * r / height;
      break;
  }
  s.step_origin = lower;
  // A range of one step still needs a scale.
  s.steps_per_unit = (upper != lower ? double(upper) - lower : 1.0) / (g.width > 0 ? g.width : 1);
  return s;
}

int32_t chart_x(const ChartScale& s, const ChartGeometry& g, int32_t step) {
  return g.x + static_cast<int32_t>(std::lround((step - s.step_origin) / s.steps_per_unit));
}

int32_t chart_y(const ChartScale& s, const ChartGeometry& g, int32_t value) {
  return g.y + static_cast<int32_t>(std::lround((value - s.value_origin) / s.values_per_unit));
}

std::vector<vector_element> build_chart(int kind, const std::vector<vector_element>& given, int lower,
                                        const ChartScale& s, const ChartGeometry& g, int32_t colour) {
  const bool colours = property_class(kind) == PropertyClass::kColour;
  std::vector<vector_element> points = given;
  if (!points.empty() && points.front().value2 != lower) {
    vector_element first = points.front();
    first.value2 = lower;
    first.value1 = colours ? colour : 0;
    points.insert(points.begin(), first);
  }
  std::vector<vector_element> out;
  auto x_of = [&](const vector_element& p) { return chart_x(s, g, p.value2); };
  auto y_of = [&](const vector_element& p) { return chart_y(s, g, p.value1); };
  if (!points.empty() && !colours) {
    out.push_back(make(kPosPolyline, x_of(points[0]), y_of(points[0])));
    for (size_t i = 1; i < points.size(); ++i) out.push_back(make(kLine, x_of(points[i]), y_of(points[i])));
    const int32_t zero = chart_y(s, g, 0);
    out.push_back(make(kPosPolygon, x_of(points[0]), y_of(points[0])));
    out.push_back(make(kWriteMode, static_cast<int32_t>(0x8000CC04u), 0));
    for (size_t i = 1; i < points.size(); ++i) out.push_back(make(kLine, x_of(points[i]), y_of(points[i])));
    out.push_back(make(kLine, x_of(points.back()), zero));
    out.push_back(make(kLine, x_of(points[0]), zero));
    for (const vector_element& p : points) {
      out.push_back(make(kPos, x_of(p), y_of(p)));
      out.push_back(make(kFcircle, kDot, 0));
    }
  } else if (!points.empty()) {
    auto band = [&](int32_t y, int shift) {
      for (size_t i = 0; i + 1 < points.size(); ++i) {
        const int start = points[i].value1 >> shift & 0xff, end = points[i + 1].value1 >> shift & 0xff;
        out.push_back(make(kPos, x_of(points[i]), y));
        out.push_back(make(kFillAttr, 0x21, 0, end));
        out.push_back(make(kFrect, x_of(points[i + 1]), y + kBand, start));
      }
    };
    const int32_t y = g.y + g.height / 2 + 10;
    band(y, 0);
    if (points[0].value1 >> 16 & 0xff) band(y - 50, 8);
  }
  out.push_back(make(kPos, g.x, g.y));
  out.push_back(make(kWriteMode, static_cast<int32_t>(0x8000FF04u), static_cast<int32_t>(0x80000000u)));
  out.push_back(make(kFaceEffect, 0x64202, 0x470B8, kCurveColour, 2));
  out.push_back(make(kFrect, g.x + g.width - 1, g.y + g.height - 1, kFrameColour));
  if (colours)
    for (const vector_element& p : points) {
      const int32_t x = x_of(p), bottom = g.y + g.height - 20;
      out.push_back(make(kPos, x, g.y));
      out.push_back(make(kShadow, 0x18202, 0x4CE78, kCurveColour, 1));
      out.push_back(make(kLine, x, bottom));
      out.push_back(make(kPos, x, bottom));
      out.push_back(make(kFcircle, kDot, 0));
    }
  return out;
}

}  // namespace qe::vecedit
