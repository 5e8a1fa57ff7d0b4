// Scales written as elements and read back, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_scale.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;
using qe::vecedit::test::same;

namespace {

void set_label(char16_t* out, const std::u16string& text) {
  const size_t n = std::min<size_t>(text.size(), kLabelChars);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
}

std::u16string text_of(const vector_element& e) {
  const char16_t* t = payload_text16(e.value1);
  return t ? std::u16string(t) : std::u16string();
}

// A LINE scale from 0 to 100 with ten marks of one level.
scale_settings ten_marks() {
  scale_settings sc{};
  sc.mark_count = 10;
  sc.first = 0;
  sc.last = 100;
  set_label(sc.first_label, u"0");
  set_label(sc.last_label, u"100");
  sc.marks[0].width = 2;
  sc.marks[0].length = 16;
  sc.marks[0].offset1 = -3;
  sc.marks[0].offset2 = 5;
  return sc;
}

TEST(VecEditScale, ScaleBaseByShape) {
  const std::pair<int, int> cases[] = {{kLine, 1},        {kEllipse, 14}, {kFellipse, 14}, {kEllipseArc, 14},
                                       {kEllipsePie, 14}, {kRect, 0},     {kCircle, 0},    {kPosPolyline, 0}};
  for (auto [kind, base] : cases) EXPECT_EQ(scale_base(kind), base) << kind;
}

TEST(VecEditScale, OneLevelEncodesAsHandMadeElements) {
  List list({el(kPos), el(kLine, 100, 0)});
  list.s.scale = ten_marks();
  std::vector<vector_element> out = encode_scale(list.s);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_TRUE(same(out[0], el(kScale, 10, 100 << 16)));
  EXPECT_EQ(kind_of(out[1]), kTextW);
  EXPECT_EQ(text_of(out[1]), u"FIRST=0;LAST=100");
  EXPECT_TRUE(same(out[2], el(kScaleMark, 2 | 16 << 20, static_cast<int32_t>(5u << 16 | 0xFFFD))));
  EXPECT_TRUE(same(out[3], el(kFillAttr)));
  EXPECT_TRUE(same(out[4], el(kWriteMode)));

  scale_settings back{};
  decode_scale_group(out.data(), static_cast<int>(out.size()), back);
  EXPECT_EQ(back.mark_count, 10);
  EXPECT_EQ(back.sub_count, 0);
  EXPECT_EQ(back.first, 0);
  EXPECT_EQ(back.last, 100);
  EXPECT_EQ(std::u16string(back.first_label), u"0");
  EXPECT_EQ(std::u16string(back.last_label), u"100");
  EXPECT_EQ(back.marks[0].width, 2);
  EXPECT_EQ(back.marks[0].length, 16);
  EXPECT_EQ(back.marks[0].offset1, -3);
  EXPECT_EQ(back.marks[0].offset2, 5);
  free_element_payloads(out.data(), static_cast<int>(out.size()));
}

TEST(VecEditScale, LevelsFollowTheSubCounts) {
  struct Case {
    int sub, subsub;
    int marks;
  };
  const Case cases[] = {{0, 0, 1}, {0, 3, 1}, {4, 0, 2}, {4, 3, 3}};
  for (const Case& c : cases) {
    List list({el(kPos), el(kLine)});
    list.s.scale = ten_marks();
    list.s.scale.sub_count = c.sub;
    list.s.scale.sub_sub_count = c.subsub;
    std::vector<vector_element> out = encode_scale(list.s);
    int marks = 0;
    for (const vector_element& e : out) marks += kind_of(e) == kScaleMark;
    EXPECT_EQ(marks, c.marks) << c.sub << "/" << c.subsub;
    EXPECT_EQ(static_cast<uint32_t>(out[0].value1) >> 16, static_cast<uint32_t>(c.sub + 256 * c.subsub));
    free_element_payloads(out.data(), static_cast<int>(out.size()));
  }
}

TEST(VecEditScale, EveryOptionalElementRoundTripsAndTheCountStaysBounded) {
  List list({el(kPos), el(kEllipse)});
  scale_settings& sc = list.s.scale;
  sc = ten_marks();
  sc.label_kind = 1;
  sc.label_step = 25;
  sc.sub_count = 2;
  sc.sub_sub_count = 2;
  sc.flags = 3;
  for (mark_record& m : sc.marks) {
    m.flags = 0x2 | 0x4 | 0x8 | 0x40 | 0x80;
    m.colour = -1;
    m.font_colour = 7;
    m.font_size = 12;
    m.line_width = 3;
    m.line_colour = 4;
    m.line_style1 = 2;
    m.rotation_flag = 1;
    m.angle = 90000;
    m.shadow[0] = 4, m.shadow[1] = 128, m.shadow[3] = 8;
    m.face[2] = 9;
    m.write1[1] = 200;
  }
  std::vector<vector_element> out = encode_scale(list.s);
  EXPECT_EQ(out.size(), static_cast<size_t>(kScaleMaxElements));
  EXPECT_EQ(out[2].p1, 255);  // no mark colour
  scale_settings back{};
  decode_scale_group(out.data(), static_cast<int>(out.size()), back);
  EXPECT_EQ(back.label_kind, 1);
  EXPECT_EQ(back.label_step, 25);
  EXPECT_EQ(back.flags, 3);
  const mark_record& m = back.marks[0];
  EXPECT_EQ(m.colour, -1);
  EXPECT_EQ(m.font_colour, 7);
  EXPECT_EQ(m.font_size, 12);
  EXPECT_EQ(m.line_width, 3);
  EXPECT_EQ(m.line_style1, 2);
  EXPECT_EQ(m.angle, 90000);
  EXPECT_EQ(m.shadow[1], 128);
  EXPECT_EQ(m.shadow[3], 8);
  EXPECT_EQ(m.face[2], 9);
  EXPECT_EQ(m.write1[1], 200);
  free_element_payloads(out.data(), static_cast<int>(out.size()));
}

TEST(VecEditScale, LineWithoutScaleShowsTheDefaults) {
  List list({el(kPos), el(kLine, 10, 10)});
  list.s.current = 0;
  list.s.line_thickness = 2;
  decode_scale(list.s);
  EXPECT_EQ(list.s.scale.mark_count, 1);
  EXPECT_EQ(list.s.scale.marks[0].length, 16);
  EXPECT_EQ(list.s.scale.marks[1].length, 8);
  EXPECT_EQ(list.s.scale.marks[2].length, 4);
  EXPECT_EQ(list.s.scale.marks[2].width, 2);
  list.s.line_thickness = 0;
  decode_scale(list.s);
  EXPECT_EQ(list.s.scale.marks[0].width, 1);
}

TEST(VecEditScale, WritingReplacesTheOldGroupBehindTheShape) {
  List list({el(kPos), el(kLine, 10, 10), el(kPos), el(kRect)});
  list.s.current = 0;
  list.s.scale = ten_marks();
  ASSERT_TRUE(write_scale(list.s));
  EXPECT_EQ(list.s.count, 9);
  EXPECT_EQ(kind_of(list[2]), kScale);
  EXPECT_EQ(kind_of(list[7]), kPos);
  list.s.scale.sub_count = 1;
  ASSERT_TRUE(write_scale(list.s));
  EXPECT_EQ(list.s.count, 12);
  EXPECT_EQ(kind_of(list[10]), kPos);
  decode_scale(list.s);
  EXPECT_EQ(list.s.scale.sub_count, 1);
  EXPECT_EQ(list.s.scale.mark_count, 10);

  List rect({el(kPos), el(kRect)});
  rect.s.current = 0;
  EXPECT_FALSE(write_scale(rect.s));
  EXPECT_EQ(rect.s.count, 2);
}

TEST(VecEditScale, LabelsStopAtTheSemicolonAndAreBounded) {
  struct Case {
    std::u16string text;
    std::u16string first, last;
  };
  const std::u16string long_label(500, u'x');
  const Case cases[] = {
      {u"FIRST=a;b;LAST=c", u"a", u"c"},
      {u"LAST=9", u"", u"9"},
      {u"FIRST=abc", u"abc", u""},
      {u"no labels", u"", u""},
      {u"FIRST=" + long_label + u";LAST=1", long_label.substr(0, kLabelChars), u"1"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    std::vector<vector_element> group = {el(kScale, 5), el(kTextW, payload_textw(c.text.c_str()))};
    scale_settings back{};
    decode_scale_group(group.data(), 2, back);
    EXPECT_EQ(std::u16string(back.first_label), c.first);
    EXPECT_EQ(std::u16string(back.last_label), c.last);
    free_element_payloads(group.data(), 2);
  }
}

TEST(VecEditScale, BadGroupsReadWithoutHarm) {
  // A SCALE as the last element, a TEXTW without text, colour bytes 255,
  // more mark groups than levels.
  List last({el(kPos), el(kLine), el(kScale, 3, 0, 0, 0, 0xff)});
  last.s.current = 0;
  decode_scale(last.s);
  EXPECT_EQ(last.s.scale.mark_count, 3);
  EXPECT_EQ(last.s.scale.flags, 0xff);

  std::vector<vector_element> odd = {el(kScale, 1),           el(kTextW),
                                     el(kScaleMark, 0, 0, 255), el(kFont, 0, 0, 255),
                                     el(kScaleMark),            el(kScaleMark),
                                     el(kScaleMark),            el(kLineAttr, 0, 0, 255)};
  scale_settings back{};
  decode_scale_group(odd.data(), static_cast<int>(odd.size()), back);
  EXPECT_EQ(back.marks[0].colour, -1);
  EXPECT_EQ(back.marks[0].font_colour, -1);
  EXPECT_EQ(back.first_label[0], 0);
  decode_scale_group(nullptr, 4, back);
  EXPECT_EQ(back.mark_count, 0);
}

}  // namespace
