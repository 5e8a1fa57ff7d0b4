// The characteristic chart: its scale for each class of property and the
// elements drawn for a property's points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/objects/texts.h"

#include "editors/vecedit/vecedit_chart.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;

namespace {

std::vector<vector_element> values(int kind, std::initializer_list<int32_t> v) {
  std::vector<vector_element> p;
  int step = 0;
  for (const int32_t x : v) p.push_back(el(kAnimate, x, step += 10, kind));
  return p;
}

TEST(ChartScale, RangeAndOriginByClass) {
  const ChartGeometry g;
  const struct {
    const char* what;
    int kind;
    std::initializer_list<int32_t> v;
    int32_t range;
    double origin;
  } cases[] = {
      {"angle up to 20000", 9, {5000, -20000}, 30000, -360000},
      {"angle 180000", 9, {180000}, 360000, -360000},
      {"angle all zero", 22, {0}, 360000, -360000},
      {"transparency", 12, {3}, 255, 0},
      {"all zero", 7, {0, 0}, 50, -50},
      {"1234", 7, {1234}, 5000, -5000},
      {"7000", 7, {-7000, 20}, 10000, -10000},
      {"ten", 7, {10}, 10, -10},
      {"line thickness", 4, {7}, 10, 0},
      {"font", 14, {3}, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ChartScale s = chart_scale(c.kind, values(c.kind, c.v), 0, 100, g);
    EXPECT_EQ(s.range, c.range);
    EXPECT_EQ(s.value_origin, c.origin);
  }
  const ChartScale font = chart_scale(14, values(14, {3}), 0, 100, g);
  EXPECT_DOUBLE_EQ(font.values_per_unit, 2.5);
  const ChartScale angle = chart_scale(9, values(9, {1}), 0, 100, g);
  EXPECT_DOUBLE_EQ(angle.values_per_unit, 7200);
  EXPECT_DOUBLE_EQ(angle.steps_per_unit, 0.5);
}

TEST(ChartScale, OneStepAndHugeValuesStayFinite) {
  const ChartGeometry g;
  const ChartScale s = chart_scale(7, values(7, {INT32_MIN + 1, INT32_MAX}), 5, 5, g);
  EXPECT_GT(s.range, 0);
  EXPECT_GT(s.steps_per_unit, 0);
  EXPECT_EQ(chart_x(s, g, 5), g.x);
}

TEST(Chart, CurveAreaDotsAndFrameOfAPlainProperty) {
  const ChartGeometry g;  // 30, -120, 200 x 100
  const std::vector<vector_element> p = values(7, {0, 50});  // steps 10 and 20
  const ChartScale s = chart_scale(7, p, 0, 100, g);  // R 50: -50..50 over 100 units
  const std::vector<vector_element> c = build_chart(7, p, 0, s, g, 0);
  // A point at the first step goes in front: three points.
  ASSERT_EQ(c.size(), 3u + 3u + 3u + 6u + 4u);
  EXPECT_EQ(c[0].code, kPosPolyline);
  EXPECT_EQ(c[0].value1, 30);
  EXPECT_EQ(c[0].value2, -70);
  EXPECT_EQ(c[2].value1, 70);
  EXPECT_EQ(c[2].value2, -20);
  EXPECT_EQ(c[3].code, kPosPolygon);
  EXPECT_EQ(c[4].code, kWriteMode);
  EXPECT_EQ(static_cast<uint32_t>(c[4].value1), 0x8000CC04u);
  EXPECT_EQ(c[7].code, kLine);
  EXPECT_EQ(c[7].value1, 70);
  EXPECT_EQ(c[7].value2, -70);  // to the zero line
  EXPECT_EQ(c[9].code, kPos);
  EXPECT_EQ(c[10].code, kFcircle);
  EXPECT_EQ(c[10].value1, 3);
  const vector_element* frame = &c[c.size() - 4];
  EXPECT_EQ(frame[0].value1, 30);
  EXPECT_EQ(frame[0].value2, -120);
  EXPECT_EQ(static_cast<uint32_t>(frame[1].value1), 0x8000FF04u);
  EXPECT_EQ(static_cast<uint32_t>(frame[1].value2), 0x80000000u);
  EXPECT_EQ(frame[2].code, kFaceEffect);
  EXPECT_EQ(frame[2].value1, 0x64202);
  EXPECT_EQ(frame[2].value2, 0x470B8);
  EXPECT_EQ(frame[2].p2, 2);
  EXPECT_EQ(frame[3].code, kFrect);
  EXPECT_EQ(frame[3].value1, 229);
  EXPECT_EQ(frame[3].value2, -21);
  EXPECT_EQ(frame[3].p1, 15);
  for (size_t i = 0; i + 4 < c.size(); ++i) EXPECT_EQ(c[i].p1, 9) << i;
}

TEST(Chart, ColourBandsAndMarkers) {
  const ChartGeometry g;
  // Two colours with a gradient mode: a second band.
  const std::vector<vector_element> p = {el(kAnimate, 3 | 4 << 8 | 1 << 16, 0, 1), el(kAnimate, 5 | 6 << 8, 100, 1)};
  const ChartScale s = chart_scale(1, p, 0, 100, g);
  const std::vector<vector_element> c = build_chart(1, p, 0, s, g, 0);
  ASSERT_EQ(c.size(), 3u + 3u + 4u + 2u * 5u);
  EXPECT_EQ(c[0].value2, -60);
  EXPECT_EQ(c[1].code, kFillAttr);
  EXPECT_EQ(c[1].value1, 0x21);
  EXPECT_EQ(c[1].p1, 5);
  EXPECT_EQ(c[2].code, kFrect);
  EXPECT_EQ(c[2].p1, 3);
  EXPECT_EQ(c[2].value2, -40);
  EXPECT_EQ(c[3].value2, -110);
  EXPECT_EQ(c[4].p1, 6);
  EXPECT_EQ(c[5].p1, 4);
  EXPECT_EQ(c[11].code, kShadow);
  EXPECT_EQ(c[11].value1, 0x18202);
  EXPECT_EQ(c[11].value2, 0x4CE78);
  EXPECT_EQ(c[11].p2, 1);
}

TEST(Chart, CurvePastAThousandElements) {
  const ChartGeometry g;
  std::vector<vector_element> p;
  for (int i = 0; i < 3000; ++i) p.push_back(el(kAnimate, i % 7, i, 7));
  const ChartScale s = chart_scale(7, p, 0, 2999, g);
  const std::vector<vector_element> c = build_chart(7, p, 0, s, g, 0);
  EXPECT_EQ(c.size(), 3000u * 4 + 3 + 4);
}

TEST(Chart, NoPointsLeavesTheFrame) {
  const ChartGeometry g;
  const ChartScale s = chart_scale(7, {}, 0, 100, g);
  EXPECT_EQ(build_chart(7, {}, 0, s, g, 0).size(), 4u);
}

std::u16string icon(int pool, int number) {
  qe_wchar b[32] = {};
  const int n = qe_make_text_iconW(b, -1, pool, number);
  return std::u16string(b, static_cast<size_t>(n > 0 ? n : 0));
}

TEST(ChartTable, LinesByClassWithSelectionAndRemoveMarks) {
  const std::u16string selected = icon(-3, 98), remove = icon(-1, 32796);
  ASSERT_FALSE(selected.empty());
  const std::vector<vector_element> plain = {el(kAnimate, 5, 0, 7), el(kAnimate, -3, 50, 7), el(kAnimate, 8, 100, 7)};
  const std::vector<std::u16string> l = table_lines(7, plain, 1);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], u"\t0\t5\t");
  EXPECT_EQ(l[1], selected + u"\t50\t-3\t" + remove);
  EXPECT_EQ(l[2], u"\t100\t8\t");
  const std::vector<std::u16string> a = table_lines(9, {el(kAnimate, 45500, 0, 9), el(kAnimate, -1000, 10, 9)}, -1);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], selected + u"\t0\t45.5\u00b0\t");
  EXPECT_EQ(a[1], u"\t10\t-1.0\u00b0\t");
}

TEST(ChartTable, ARepeatedLineIsLeftOut) {
  const std::vector<vector_element> p = {el(kAnimate, 5, 0, 7), el(kAnimate, 5, 0, 7), el(kAnimate, 6, 9, 7)};
  EXPECT_EQ(table_lines(7, p, 5).size(), 2u);
}

TEST(ChartTable, ColourLines) {
  const std::vector<std::u16string> one = table_lines(0, {el(kAnimate, 12, 0, 0)}, -1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NE(one[0].find(u"    \t--------\t"), std::u16string::npos);
  const std::vector<std::u16string> plain = table_lines(1, {el(kAnimate, 12, 0, 1)}, -1);
  EXPECT_NE(plain[0].find(u"\t--------\t"), std::u16string::npos);  // no gradient: no second colour
  const std::vector<std::u16string> gradient = table_lines(1, {el(kAnimate, 12 | 3 << 8 | 1 << 16, 0, 1)}, -1);
  EXPECT_EQ(gradient[0].find(u"--------"), std::u16string::npos);
}

TEST(ChartLabels, RecordsByClass) {
  const ChartGeometry g;
  ChartLabels l;
  const struct {
    int kind;
    std::initializer_list<int32_t> v;
    const char16_t *y_min, *y_max;
    const char* zero;
    int zero_line;
  } cases[] = {
      {9, {20000}, u"-360.0\u00b0", u"360.0\u00b0", "0", 0},
      {12, {3}, u"0", u"255", " ", 64},
      {4, {3}, u"0", u"100", " ", 64},
      {14, {3}, u"0", u"250", " ", 64},
      {0, {3}, u"", u"", " ", 64},
      {7, {1234}, u"-5000", u"5000", "0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const ChartScale s = chart_scale(c.kind, values(c.kind, c.v), -10, 90, g);
    chart_labels(c.kind, true, -10, 90, s, 40, l);
    EXPECT_STREQ(l.records[0].name, "X_MIN");
    EXPECT_STREQ(l.records[0].value.text8, "-10");
    EXPECT_STREQ(l.records[1].value.text8, "90");
    EXPECT_EQ(std::u16string(l.records[2].value.text16), c.y_min);
    EXPECT_EQ(std::u16string(l.records[3].value.text16), c.y_max);
    EXPECT_STREQ(l.records[4].value.text8, c.zero);
    EXPECT_EQ(l.records[5].kind, 5);
    EXPECT_EQ(l.records[5].value.text16[0], 0);
    EXPECT_EQ(l.records[6].kind, 33);
    EXPECT_EQ(static_cast<uint32_t>(l.records[6].value.i), 0xfff6005au);
    EXPECT_EQ(l.records[7].kind, 32);
    EXPECT_EQ(l.records[7].value.i, 40);
    EXPECT_STREQ(l.records[8].name, "");
    EXPECT_EQ(l.records[8].kind, 34);
    EXPECT_STREQ(l.records[9].name, "ZERO_LINE");
    EXPECT_EQ(l.records[9].value.i, c.zero_line);
  }
  chart_labels(7, false, 0, 100, chart_scale(7, {}, 0, 100, g), 0, l);
  EXPECT_STREQ(l.records[0].value.text8, "");
}

}  // namespace
