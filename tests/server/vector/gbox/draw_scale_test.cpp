// Marks and labels of a scale as the recording renderer receives them.
#include "server/vector/gbox/scales.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/text/font_cache.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_walk.h"
#include "server/vector/gbox/refresh_rects.h"

namespace qe {
namespace {

vector_element el(int code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0, int32_t v1 = 0, int32_t v2 = 0) {
  return vector_element{uint8_t(code), p1, p2, p3, v1, v2};
}
vector_element scale(int32_t count, int32_t medium = 0, int32_t minor = 0, uint8_t options = 0) {
  return el(kVScale, 0, 0, options, count | medium << 16 | minor << 24, 0);
}
constexpr uint8_t kLabels = 0x2, kThinOut = 0x2, kReversed = 0x4;
vector_element mark(uint8_t kind, int32_t width, int32_t length, uint8_t flags = 0) {
  return el(kVScaleMark, 9, flags, kind, width | length << 20, 0);
}
vector_element range(const char16_t* text, uint8_t decimals = 0) {
  return el(kVTextW, 0, 0, decimals, qe_vector_handle_add(text), 0);
}

const int32_t kCircle[4] = {0, 0, 25600, 25600};
const int32_t kLine[4] = {0, 0, 200, 0};

// One scale drawn: the marks, and the labels with their texts copied out.
struct Drawn {
  std::vector<VectorObjectCall> marks, labels;
  std::vector<std::u16string> texts;
  int32_t points = 0;
  explicit Drawn(const std::vector<vector_element>& e, bool ellipse = false) {
    figure_style vs{};
    vs.zoom_x_num = vs.zoom_x_den = vs.zoom_y_num = vs.zoom_y_den = 1;
    vs.view_zoom_num = 256, vs.view_zoom_den = 1;
    vs.scale = &e[0];
    scale_point_list list{};
    if (!scale_points(&vs, ellipse ? kCircle : nullptr, 0, 0, ellipse ? nullptr : kLine, &list)) return;
    points = list.count;
    vector_object_observer = [this](const VectorObjectCall& c) {
      if (c.style.flags & kStyleText) {
        labels.push_back(c);
        texts.emplace_back(c.style.text_chars);
      } else {
        marks.push_back(c);
      }
    };
    draw_scale(nullptr, &vs, &list, ellipse ? kFigureEllipse : 1);
    vector_object_observer = nullptr;
    mem_free(list.points);
  }
};

TEST(DrawScale, FullDialHasNoMarkWhereItCloses) {
  const Drawn d({scale(10), mark(0, 2, 10, kLabels), range(u"FIRST=0;LAST=10"), el(kVEllipse)}, true);
  EXPECT_EQ(d.points, 11);
  EXPECT_EQ(d.marks.size(), 10u);
  ASSERT_EQ(d.texts.size(), 11u);
  EXPECT_EQ(d.texts.front(), u"0");
  EXPECT_EQ(d.texts.back(), u"10");
}

TEST(DrawScale, LabelTexts) {
  struct Case {
    const char16_t* range;
    uint8_t decimals;
    std::vector<std::u16string> want;  // labels 0, 1, 2 and the last
  } const cases[] = {
      {u"FIRST=0;LAST=10", 1, {u"0", u"1", u"2", u"10"}},
      {u"FIRST=0.0;LAST=10.0", 1, {u"0.0", u"1.0", u"2.0", u"10.0"}},
      {u"FIRST=0;LAST=27", 0, {u"0", u"2", u"5", u"27"}},
      {u"FIRST=0 bar;LAST=100 bar", 0, {u"0 bar", u"10 bar", u"20 bar", u"100 bar"}},
      {u"FIRST=5;LAST=5", 0, {u"5", u"", u"", u"5"}},     // no range: empty labels between the ends
      {u"LAST=10", 0, {u"", u"", u"", u""}},              // without FIRST= neither end is read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.range, c.range + std::char_traits<char16_t>::length(c.range)));
    const Drawn d({scale(10), mark(0, 2, 10, kLabels), range(c.range, c.decimals), el(kVLine)});
    ASSERT_EQ(d.texts.size(), 11u);
    EXPECT_EQ(d.texts[0], c.want[0]);
    EXPECT_EQ(d.texts[1], c.want[1]);
    EXPECT_EQ(d.texts[2], c.want[2]);
    EXPECT_EQ(d.texts[10], c.want[3]);
  }
}

TEST(DrawScale, ATextIdInsteadOfATextIsIgnored) {
  const Drawn d({scale(4), mark(0, 2, 10, kLabels), el(kVTextW, 0, 0, 0, 17, 0), el(kVLine)});
  ASSERT_EQ(d.texts.size(), 5u);
  for (const std::u16string& t : d.texts) EXPECT_EQ(t, u"");
}

TEST(DrawScale, ThinningDropsMinorMarksFirst) {
  // 20 intervals over 200 px: minor marks 10 px apart, medium marks 50 px apart.
  struct Case {
    const char* name;
    uint8_t options;
    int32_t minor_width, medium_width;
    size_t marks;
  } const cases[] = {
      {"room for all", kThinOut, 4, 30, 21},
      {"minor marks too close take the crowded medium ones", kThinOut, 6, 30, 3},
      {"medium marks with room stay", kThinOut, 6, 2, 5},
      {"without thin out all stay", 0, 6, 30, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn d({scale(2, 1, 4, c.options), mark(0, 2, 20), mark(0, c.medium_width, 14), mark(0, c.minor_width, 8),
                   el(kVLine)});
    EXPECT_EQ(d.marks.size(), c.marks);
  }
}

TEST(DrawScale, CrowdedMajorLabelsLeaveEveryTenthMajorMark) {
  // 200 intervals over 200 px: major marks 10 px apart.
  struct Case {
    const char* name;
    int32_t major_label_room;  // px
    size_t marks;
  } const cases[] = {
      {"labels have room: majors and mediums stay", 0, 41},
      {"labels need 20 px: majors 0, 100 and 200 stay", 20, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn d({scale(20, 1, 4, kThinOut), mark(0, 1, 20), el(kVLineAttr, 0, 0, 0, c.major_label_room << 16, 0),
                   mark(0, 1, 14), mark(0, 2, 8), el(kVLine)});
    EXPECT_EQ(d.marks.size(), c.marks);
  }
}

TEST(DrawScale, AFourthMarkRestylesTheMinorMarks) {
  const Drawn d({scale(1, 1, 1), mark(0, 0, 20), mark(0, 0, 14), mark(2, 4, 8), mark(3, 4, 8), el(kVLine)});
  // Levels over 4 intervals: major, minor, medium, minor, major.
  ASSERT_EQ(d.marks.size(), 5u);
  for (int i : {1, 3}) {
    SCOPED_TRACE(i);
    const VectorObjectCall& m = d.marks[i];
    EXPECT_EQ(m.kind, kFigurePoints);
    ASSERT_EQ(m.count, 4);
    // A diamond starts on the scale line, a trapezoid beside it.
    EXPECT_EQ(m.points[0].x, i * 50 * 256);
    EXPECT_EQ(m.points[1].y, 0);
  }
  EXPECT_EQ(d.marks[0].count, 2);  // a bar narrower than a pixel is a line
}

TEST(DrawScale, MarkKinds) {
  struct Case {
    uint8_t kind;
    int32_t width;
    int32_t count, figure;
  } const cases[] = {
      {0, 0, 2, 1}, {0, 4, 4, kFigurePoints}, {1, 0, 4, 1}, {1, 4, 10, kFigurePoints},
      {2, 4, 4, kFigurePoints}, {3, 4, 4, kFigurePoints}, {4, 4, 2, kFigureEllipse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind) * 100 + c.width);
    const Drawn d({scale(1), mark(c.kind, c.width, 10), el(kVLine)});
    ASSERT_EQ(d.marks.size(), 2u);
    EXPECT_EQ(d.marks[0].count, c.count);
    EXPECT_EQ(d.marks[0].kind, c.figure);
  }
  const Drawn unknown({scale(1), mark(7, 4, 10, kLabels), el(kVLine)});
  EXPECT_TRUE(unknown.marks.empty());
  EXPECT_EQ(unknown.labels.size(), 2u);
}

TEST(DrawScale, LabelTurnOnDials) {
  struct Case {
    const char* name;
    uint8_t options;
    bool rotate_record;
    bool rotated;
    int32_t angle;  // of the first label (its point runs at 90,000)
  } const cases[] = {
      {"turned over on a dial", 0, false, true, 270000},
      {"reversed scales are not turned over", kReversed, false, true, 270000},
      {"ROTATE 0 with the mode set: upright", 0, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<vector_element> e = {scale(4, 0, 0, c.options), mark(0, 2, 10, kLabels)};
    if (c.rotate_record) e.push_back(el(kVRotate, 0, 0, 1, 0, 0));
    e.push_back(el(kVEllipse));
    const Drawn d(e, true);
    ASSERT_FALSE(d.labels.empty());
    const figure_style& s = d.labels[0].style;
    EXPECT_EQ((s.flags & kStyleRotated) != 0, c.rotated);
    if (c.rotated) {
      EXPECT_EQ(s.rotate_angle, c.angle);
    }
  }
}

TEST(DrawScale, MarksTakeTheirColourAndGrowTheFiguresBox) {
  const std::vector<vector_element> e = {scale(1), mark(0, 4, 10), el(kVLine)};
  figure_style vs{};
  vs.zoom_x_num = vs.zoom_x_den = vs.zoom_y_num = vs.zoom_y_den = 1;
  vs.flags = kStyleElementBoxes;
  gbox_element_box boxes[2] = {{1, 2, 3, 4, {}}, {10, 20, 10, 20, {}}};
  vs.element_boxes = boxes;
  vs.current_element = 1;
  vs.scale = &e[0];
  scale_point_list list{};
  ASSERT_NE(scale_points(&vs, nullptr, 0, 0, kLine, &list), nullptr);
  display_rec d{};
  bounding_box touched{0, 5, 30, 40};
  d.changed_box = &touched;
  draw_scale(&d, &vs, &list, 1);
  mem_free(list.points);
  // The marks drawn along the 200-pixel line, with a pixel of edge around them.
  EXPECT_EQ(boxes[1].x0, -1);
  EXPECT_EQ(boxes[1].x1, 202);
  EXPECT_EQ(boxes[1].y0, -5);
  EXPECT_EQ(boxes[1].y1, 40);
  EXPECT_EQ(touched.x0, -1);
  EXPECT_EQ(touched.y0, -5);
  EXPECT_EQ(boxes[0].x1, 2);
  EXPECT_EQ(d.color, 9);
}

// The label font follows the y ratio only when positions are already pixels,
// no further than a bounded figure's y bound, and never past 200.
TEST(DrawScale, LabelFontInDeviceSpace) {
  struct Case {
    const char* name;
    uint32_t transform, flags;
    int32_t zoom_y, bound_y;
    int32_t height;
  } const cases[] = {
      {"picture units keep the size", 0, 0, 3, 0, 20},
      {"bounded alone is no device space", 0, kStyleBounded, 3, 2, 20},
      {"device space stretches", kModeDeviceSpace, 0, 3, 0, 60},
      {"a bound below the ratio limits", kModeDeviceSpace, kStyleBounded, 3, 2, 40},
      {"a bound above the ratio leaves it", kModeDeviceSpace, kStyleBounded, 3, 5, 60},
      {"the bound counts only when bounded", kModeDeviceSpace, 0, 3, 2, 60},
      {"capped at 200", kModeDeviceSpace, 0, 30, 0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<vector_element> e = {scale(2), mark(0, 2, 10, kLabels), el(kVFont, 0, 0, 0, 20, -1),
                                           range(u"FIRST=0;LAST=2"), el(kVLine)};
    figure_style vs{};
    vs.zoom_x_num = vs.zoom_x_den = vs.zoom_y_den = 1;
    vs.zoom_y_num = c.zoom_y;
    vs.view_zoom_num = 256, vs.view_zoom_den = 1;
    vs.transform_flags = c.transform, vs.flags = c.flags;
    vs.bound_ratio[0] = vs.bound_ratio[1] = vs.bound_ratio[3] = 1;
    vs.bound_ratio[2] = c.bound_y;
    vs.scale = &e[0];
    scale_point_list list{};
    ASSERT_NE(scale_points(&vs, nullptr, 0, 0, kLine, &list), nullptr);
    int32_t labels = 0;
    vector_object_observer = [&](const VectorObjectCall& call) { labels += (call.style.flags & kStyleText) != 0; };
    font_state().height = -1;
    draw_scale(nullptr, &vs, &list, 1);
    vector_object_observer = nullptr;
    mem_free(list.points);
    EXPECT_EQ(labels, 3);
    EXPECT_EQ(font_state().height, c.height);
  }
}

// Marks and labels are drawn with the draw flags saying so, and whether the
// surface keeps a refresh rectangle for the renderer to grow.
TEST(DrawScale, DrawFlagsMarkScalePartsAndTheRefreshRectangle) {
  const std::vector<vector_element> e = {scale(2), mark(0, 4, 10, kLabels), el(kVLine)};
  for (const bool keeps : {false, true}) {
    SCOPED_TRACE(keeps ? "surface keeps a rectangle" : "no rectangle");
    figure_style vs{};
    vs.zoom_x_num = vs.zoom_x_den = vs.zoom_y_num = vs.zoom_y_den = 1;
    vs.view_zoom_num = 256, vs.view_zoom_den = 1;
    vs.scale = &e[0];
    scale_point_list list{};
    ASSERT_NE(scale_points(&vs, nullptr, 0, 0, kLine, &list), nullptr);
    display_rec d{};
    bounding_box touched{0, 0, 0, 0};
    if (keeps) d.changed_box = &touched;
    std::vector<uint32_t> flags;
    vector_object_observer = [&](const VectorObjectCall& call) { flags.push_back(call.style.draw_flags); };
    draw_scale(&d, &vs, &list, 1);
    vector_object_observer = nullptr;
    mem_free(list.points);
    ASSERT_EQ(flags.size(), 6u) << "three marks and three labels";
    for (uint32_t f : flags) EXPECT_EQ(f, kDrawScaleParts | (keeps ? kDrawRefreshRect : 0u));
    EXPECT_EQ(vs.draw_flags, 0u) << "the figure's own state is left alone";
  }
}

}  // namespace
}  // namespace qe
