#include "editors/vecedit/vecedit_points.h"

#include <algorithm>

#include "editors/vecedit/vecedit_figures.h"

namespace qe::vecedit {

namespace {

constexpr const char* kNames[kPropertyKinds] = {
    "Color", "Color gradient", "Line color", "Line color gradient", "Line thickness", "Line style", "Line ending",
    "Width", "Height", "Rotation", "Rotation position X", "Rotation position Y", "Transparency",
    "Line transparency", "Font", "Text", "Text color", "Text transparency", "Alignment", "Shadow",
    "Horizontal position", "Vertical position", "Position angle", "Angle", "Polygon point X", "Polygon point Y",
    "Start angle", "Open angle", "Gradient color", "Line gradient color", "Text gradient color",
    "2nd transparency", "2nd line transparency", "2nd text transparency", "Text gradient color",
    "Shadow direction", "Shadow color", "Shadow transparency", "Shadow diffusion", "Shadow distance",
    "Face shadow direction", "Face shadow color", "Face shadow transparency", "Face shadow diffusion",
    "Face shadow distance", "Face effect contrast", "Face effect border", "First point x", "First point y",
    "Second point x", "Second point y"};

int32_t packed(int32_t first, int32_t second, int32_t mode) {
  return (first & 0xff) | (second & 0xff) << 8 | (mode & 0xff) << 16;
}

bool is_shape(int k) {
  switch (k) {
    case kLine: case kRect: case kFrect: case kCircle: case kFcircle: case kArrow: case kEllipse:
    case kFellipse: case kEllipseArc: case kCirclePie: case kEllipsePie: case kTextBox: case kBitmapBox:
    case kScale:
      return true;
    default:
      return false;
  }
}

// The elements where the figure's points stand: [from, to).
struct Span {
  int from, to;
};
Span point_span(const vecedit_state& s, int index, int kind, int polygon_point) {
  if (!s.elements || index < 0 || index >= s.count) return {0, 0};
  const int start = figure_start(s, index);
  int end = std::min(s.count, start + std::max(1, figure_length(s, start)));
  if (kind_of(s.elements[start]) == kGroupStart) {
    // A group's own points come before its first member.
    int i = start + 1;
    while (i < end && !is_figure_starter(kind_of(s.elements[i])) && kind_of(s.elements[i]) != kGroupEnd) ++i;
    end = i;
  }
  if ((kind == kPolygonPointX || kind == kPolygonPointY) && polygon_point > start && polygon_point < end) {
    int i = polygon_point + 1;
    while (i < end && kind_of(s.elements[i]) == kAnimate) ++i;
    return {polygon_point + 1, i};
  }
  return {start, end};
}

bool matches(const vector_element& e, int kind, int number) {
  return e.code == kAnimate && e.p1 == kind && (number < 0 || static_cast<int8_t>(e.p3) == number);
}

}  // namespace

PropertyClass property_class(int kind) {
  switch (kind) {
    case 9: case 22: case 23: case 26: case 27: case 35: case 40:
      return PropertyClass::kAngle;
    case 0: case 1: case 2: case 3: case 16: case 28: case 29: case 30: case 34: case 36: case 41: case 51:
      return PropertyClass::kColour;
    case 12: case 13: case 17: case 31: case 32: case 33: case 37: case 42: case 45:
      return PropertyClass::kTransparency;
    default:
      return PropertyClass::kPlain;
  }
}

const char* property_name(int kind) { return kind >= 0 && kind < kPropertyKinds ? kNames[kind] : ""; }

bool default_point_value(const vecedit_state& s, int kind, int32_t* value) {
  int32_t v = 0;
  switch (kind) {
    case 0: v = s.fill_colour; break;
    case 2: v = s.line_colour; break;
    case 16: v = s.text_colour; break;
    case 1: case 28: v = packed(s.fill_colour, s.fill_gradient_colour, s.fill_gradient); break;
    case 3: case 29: v = packed(s.line_colour, s.line_gradient_colour, s.line_gradient); break;
    case 30: case 34: v = packed(s.text_colour, s.text_gradient_colour, s.text_gradient); break;
    case 35: v = s.shadow_direction; break;
    case 36: v = s.shadow_colour; break;
    case 37: v = s.shadow_transparency; break;
    case 38: v = s.shadow_diffusion; break;
    case 39: v = s.shadow_distance; break;
    case 40: v = s.face_direction; break;
    case 41: v = s.face_colour; break;
    case 42: case 45: v = s.face_transparency; break;
    case 43: case 46: v = s.face_diffusion; break;
    case 44: v = s.face_distance; break;
    case 51: v = s.face_colour + 256 * s.face_option; break;
    default: return false;
  }
  if (value) *value = v;
  return true;
}

std::vector<vector_element> collect_points(const vecedit_state& s, int index, int kind, int number,
                                           int polygon_point) {
  std::vector<vector_element> points;
  const Span span = point_span(s, index, kind, polygon_point);
  for (int i = span.from; i < span.to; ++i)
    if (matches(s.elements[i], kind, number)) points.push_back(s.elements[i]);
  std::stable_sort(points.begin(), points.end(),
                   [](const vector_element& a, const vector_element& b) { return a.value2 < b.value2; });
  return points;
}

int find_point(const vecedit_state& s, int figure, int number, int kind, int n) {
  const Span span = point_span(s, figure, kind, -1);
  for (int i = span.from; i < span.to; ++i)
    if (matches(s.elements[i], kind, number) && n-- == 0) return i;
  return -1;
}

int replace_points(vecedit_state& s, int figure, int number, int kind, const std::vector<vector_element>& points,
                   int polygon_point) {
  if (!s.elements || figure < 0 || figure >= s.count) return -1;
  const int start = figure_start(s, figure);
  Span span = point_span(s, start, kind, polygon_point);
  for (int i = span.to - 1; i >= span.from; --i)
    if (matches(s.elements[i], kind, number)) {
      vecedit_remove_elements(s, i, 1);
      --span.to;
      if (polygon_point > i) --polygon_point;
      if (s.current > i) --s.current;
    }
  int at = span.to;
  const bool point_run = (kind == kPolygonPointX || kind == kPolygonPointY) && polygon_point > start &&
                         polygon_point < span.to && span.from == polygon_point + 1;
  if (!point_run) {
    if (kind_of(s.elements[start]) == kGroupStart) at = span.to;
    else
      for (at = start + 1; at < span.to && !is_shape(kind_of(s.elements[at])); ++at) {
      }
  }
  if (!points.empty()) {
    std::vector<vector_element> add(points);
    for (vector_element& e : add) {
      e.code = kAnimate;
      e.p1 = static_cast<uint8_t>(kind);
      e.p3 = static_cast<uint8_t>(number);
    }
    if (!vecedit_insert_elements(s, at, add.data(), static_cast<int>(add.size()))) return -1;
    if (s.current >= at) s.current += static_cast<int>(add.size());
  }
  s.elements[start].p2 |= kHasPoints;
  return at;
}

bool ensure_end_points(vecedit_state& s, int figure, int number, int kind, int lower, int upper, int polygon_point) {
  std::vector<vector_element> points = collect_points(s, figure, kind, number, polygon_point);
  int32_t value = 0;
  const bool has_default = default_point_value(s, kind, &value);
  auto point = [&](int32_t step, int32_t v) {
    vector_element e{};
    e.code = kAnimate;
    e.p1 = static_cast<uint8_t>(kind);
    e.p3 = static_cast<uint8_t>(number);
    e.value1 = v;
    e.value2 = step;
    return e;
  };
  const size_t before = points.size();
  if (points.empty()) points.push_back(point(upper, value));
  if (points.front().value2 != lower) points.insert(points.begin(), point(lower, value));
  if (points.back().value2 != upper) points.push_back(point(upper, has_default ? value : points.back().value1));
  if (points.size() == before) return false;
  return replace_points(s, figure, number, kind, points, polygon_point) >= 0;
}

}  // namespace qe::vecedit
