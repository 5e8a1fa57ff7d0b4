#include "editors/vecedit/vecedit_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editors/vecedit/vecedit_points.h"
#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "library/objects/texts.h"
#include "library/vectors/graphic.h"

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

int32_t halves16(int32_t high, int32_t low) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xffff));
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

std::u16string widen(const char* text) {
  std::u16string out;
  for (const char* c = text; *c; ++c) out += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return out;
}

// Degrees with one decimal; the sign goes as 16-bit text in every 8-bit mode.
std::u16string degrees(double thousandths) {
  char text[48];
  std::snprintf(text, sizeof text, "%0.1f", thousandths / 1000.0);
  return widen(text) + u"\u00b0";
}

std::u16string icon(int pool, int number) {
  qe_wchar buffer[32] = {};
  const int n = qe_make_text_iconW(buffer, -1, pool, number);
  return n > 0 && n < 32 ? std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n)) : u"";
}

namespace {

std::u16string colour_box(int colour) {
  qe_wchar buffer[16] = {};
  const int n = qe_make_text_ctrlW(buffer, -1, -1, -1, colour);
  std::u16string out = n > 0 && n < 16 ? std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n)) : u"";
  return out + u"    ";
}

constexpr int kSelectionIcon = 98, kSelectionPool = -3, kRemoveIcon = 32796, kRemovePool = -1;

}  // namespace

std::vector<std::u16string> table_lines(int kind, const std::vector<vector_element>& points, int selected) {
  const PropertyClass c = property_class(kind);
  std::vector<std::u16string> lines;
  std::u16string previous;
  for (size_t i = 0; i < points.size(); ++i) {
    const vector_element& p = points[i];
    char text[64];
    std::u16string line;
    if (c == PropertyClass::kAngle) {
      std::snprintf(text, sizeof text, "\t%ld\t", static_cast<long>(p.value2));
      line = widen(text) + degrees(p.value1);
    } else if (c == PropertyClass::kColour) {
      std::snprintf(text, sizeof text, "\t%ld\t", static_cast<long>(p.value2));
      line = widen(text) + colour_box(p.value1 & 0xff);
      if (kind == 0 || kind == 2 || kind == 16) line += u"    \t--------";
      else if (kind == 1 || kind == 3 || (kind >= 28 && kind <= 30) || kind == 34)
        line += (p.value1 >> 16 & 0xff) ? u"    \t" + colour_box(p.value1 >> 8 & 0xff) + u"    " : u"    \t--------";
      else line += u"                    ";
    } else {
      std::snprintf(text, sizeof text, "\t%ld\t%ld", static_cast<long>(p.value2), static_cast<long>(p.value1));
      line = widen(text);
    }
    line += u"\t";
    if (i > 0 && line == previous) continue;
    previous = line;
    lines.push_back(line);
  }
  if (selected < 0 || selected >= static_cast<int>(lines.size())) selected = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && i + 1 < lines.size()) lines[i] += icon(kRemovePool, kRemoveIcon);
    if (static_cast<int>(i) == selected) lines[i] = icon(kSelectionPool, kSelectionIcon) + lines[i];
  }
  return lines;
}

void chart_labels(int kind, bool has_animation, int lower, int upper, const ChartScale& s, int32_t selected_step,
                  ChartLabels& l) {
  const PropertyClass c = property_class(kind);
  char text[48];
  auto number = [&](long v) {
    std::snprintf(text, sizeof text, "%ld", v);
    return std::string(text);
  };
  l.x_min = has_animation ? number(lower) : "";
  l.x_max = has_animation ? number(upper) : "";
  const double o = s.value_origin, top = s.value_origin + 2.0 * s.range;
  if (c == PropertyClass::kAngle) l.y_min = degrees(o), l.y_max = degrees(360000);
  else if (c == PropertyClass::kColour) l.y_min = l.y_max = u"";
  else if (c == PropertyClass::kTransparency) l.y_min = u"0", l.y_max = u"255";
  else if (kind == 4) l.y_min = u"0", l.y_max = u"100";
  else if (kind == 14) l.y_min = u"0", l.y_max = u"250";
  else l.y_min = widen(number(static_cast<long>(o)).c_str()), l.y_max = widen(number(static_cast<long>(top)).c_str());
  const bool zero = c == PropertyClass::kAngle || (c == PropertyClass::kPlain && kind != 4 && kind != 14);
  l.y_zero.assign(1, zero ? '0' : ' ');
  l.title.clear();
  auto set = [](vector_property& r, const char* name, int32_t k) {
    r = vector_property{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.kind = k;
  };
  set(l.records[0], "X_MIN", 4), l.records[0].value.text8 = l.x_min.c_str();
  set(l.records[1], "X_MAX", 4), l.records[1].value.text8 = l.x_max.c_str();
  set(l.records[2], "Y_MIN", 5), l.records[2].value.text16 = reinterpret_cast<const qe_wchar*>(l.y_min.c_str());
  set(l.records[3], "Y_MAX", 5), l.records[3].value.text16 = reinterpret_cast<const qe_wchar*>(l.y_max.c_str());
  set(l.records[4], "Y_ZERO", 4), l.records[4].value.text8 = l.y_zero.c_str();
  set(l.records[5], "Y_TITLE", 5), l.records[5].value.text16 = reinterpret_cast<const qe_wchar*>(l.title.c_str());
  set(l.records[6], "SLIDER", 33), l.records[6].value.i = halves16(lower, upper);
  set(l.records[7], "SLIDER", 32), l.records[7].value.i = selected_step;
  set(l.records[8], "", 34), l.records[8].value.i = 1;
  set(l.records[9], "ZERO_LINE", 2), l.records[9].value.i = zero ? 0 : 64;
}

void draw_chart(ChartView& v, const std::vector<vector_element>& curve, const ChartLabels& labels) {
  const int n = static_cast<int>(curve.size());
  if (n < v.count) {
    if (n > 0) qe_change_g_obj(0, kChartObject, v.first, n, QE_GREPLACE, curve.data());
    qe_change_g_obj(0, kChartObject, v.first + n, v.count - n, QE_GDELETE, nullptr);
  } else {
    if (n > v.count) {
      // Slots of 0xFF bytes, replaced at once below.
      std::vector<vector_element> slots(static_cast<size_t>(n - v.count));
      std::memset(slots.data(), 0xff, slots.size() * sizeof(vector_element));
      qe_change_g_obj(0, kChartObject, v.first + v.count, n - v.count, QE_GINSERT, slots.data());
    }
    if (n > 0) qe_change_g_obj(0, kChartObject, v.first, n, QE_GREPLACE, curve.data());
  }
  v.count = n;
  qe_vector_property_set(0, kChartObject, labels.records, 10);
  qe_obj_draw(0, kChartObject);
}

void set_table_lines(ChartView& v, int tree, int object, const std::vector<std::u16string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i < v.lines.size() && v.lines[i] == lines[i]) continue;
    qe_set_text_unformatedW(tree, object, reinterpret_cast<const qe_wchar*>(lines[i].c_str()), static_cast<int>(i));
  }
  if (v.lines.size() > lines.size())
    qe_change_listA(tree, object, 4, nullptr, static_cast<int>(v.lines.size() - lines.size()),
                    static_cast<int>(lines.size()), 0, 0);
  v.lines = lines;
}

}  // namespace qe::vecedit
