// The element walk against the figures it hands to the renderer.
#include "server/vector/gbox/element_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/element_images.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_stream.h"
#include "tests/server/vector/gbox/gbox_fixture.h"
#include "tests/server/vector/gbox/gbox_picture_data.h"

namespace qe {
namespace {

vector_element el(int code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0, int32_t v1 = 0, int32_t v2 = 0) {
  return vector_element{uint8_t(code), p1, p2, p3, v1, v2};
}

struct Walk {
  std::vector<VectorObjectCall> calls;
  figure_style vs{};
  gbox_rec box{};
  std::vector<VectorObjectCall> run(const std::vector<vector_element>& e, int pass = 1) {
    vs.zoom_x_num = vs.zoom_x_den = vs.zoom_y_num = vs.zoom_y_den = 1;
    vector_object_observer = [this](const VectorObjectCall& c) { calls.push_back(c); };
    walk_pass p;
    p.end = int32_t(e.size());
    p.pass = pass;
    gbox_walk_elements(&box, e.data(), int32_t(e.size()), &vs, p);
    vector_object_observer = nullptr;
    return calls;
  }
};

constexpr int kMarked = 0x40;

TEST(ElementWalk, FiguresAsTheRendererSeesThem) {
  struct Case {
    const char* name;
    std::vector<vector_element> elements;
    int pass;
    int32_t count, kind;
    std::vector<std::pair<int32_t, int32_t>> points;
  };
  const Case cases[] = {
      {"polyline drops a repeated point",
       {el(kVPosPolyline, 3, 0, 0, 0, 0), el(kVLine, 0, 0, 0, 10, 0), el(kVLine, 0, 0, 0, 10, 0),
        el(kVLine, 0, 0, 0, 10, 10), el(kVLine, 0, 0, 0, 0, 10)},
       1, 4, kFigurePoints, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"arc start reduced below a full turn",
       {el(kVPos, 0, 0, 0, 5, 5), el(kVEllipseArc, 1, 0, 0, 25, 15), el(kVAngle, 0, 0, 0, 400000, 90000)},
       1, 3, kFigureEllipse, {{5, 5}, {25, 15}, {40000, 90000}}},
      {"circle as an ellipse of radius V1 - 1",
       {el(kVPos, 0, 0, 0, 50, 50), el(kVFcircle, 2, 0, 0, 11, 0)},
       1, 3, kFigureEllipse, {{40, 40}, {60, 60}, {0, 360000}}},
      {"sized rectangle",
       {el(kVPos, 0, 0, 0, 1, 2), el(kVRect, 4, 2, 0, 3, 4)},
       1, 4, kFigurePoints, {{1, 2}, {4, 2}, {4, 6}, {1, 6}}},
      {"marked filled ellipse drawn as its box in the marked pass",
       {el(kVPos, 0, 0, 0, 0, 0), el(kVFellipse | kMarked, 1, 0, 0, 8, 6)},
       2, 4, kFigurePoints, {{0, 0}, {8, 0}, {8, 6}, {0, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk w;
    const auto calls = w.run(c.elements, c.pass);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].count, c.count);
    EXPECT_EQ(calls[0].kind, c.kind);
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(calls[0].points[i].x, c.points[i].first) << i;
      EXPECT_EQ(calls[0].points[i].y, c.points[i].second) << i;
    }
  }
}

TEST(ElementWalk, MarkedPassSkipsUnmarkedFiguresAndOtherPassesLightIt) {
  const std::vector<vector_element> e = {el(kVPos, 0, 0, 0, 0, 0), el(kVFellipse, 1, 0, 0, 8, 6)};
  Walk marked;
  EXPECT_TRUE(marked.run(e, 2).empty());
  EXPECT_EQ(marked.box.stored[kGboxFlagsWord] & kGboxMarkedElements, 0);
  Walk plain;
  std::vector<vector_element> m = e;
  m[1].code |= kMarked;
  EXPECT_EQ(plain.run(m, 1).size(), 1u);
  EXPECT_NE(plain.box.stored[kGboxFlagsWord] & kGboxMarkedElements, 0);
}

TEST(ElementWalk, LineAttributesAndArrows) {
  struct Case {
    const char* name;
    vector_element attr;
    int figure;
    int32_t style, width;
    uint32_t flags_set;
  };
  const Case cases[] = {
      {"V1 -1 is the default style", el(kVLineAttr, 0, 0, 0, -1, 4), kVLine, 0x300, 4 * 256, kStyleWideLine},
      {"width 0 is one pixel", el(kVLineAttr, 0, 0, 0, 0, 0), kVLine, 0x202300, 256, kStyleOnePixel},
      {"large low byte cleared", el(kVLineAttr, 0, 0, 0, 0x109, 2), kVLine, 0x202100, 512, kStyleWideLine},
      {"pixel widths unscaled", el(kVLineAttr, 0, 0, 0, -1, int32_t(0x80000003)), kVLine, 0x300, 768,
       kStyleOnePixel},
      {"arrow at both ends", el(kVLineAttr, 0, 0, 0, -1, 1), kVArrow2, 0x707300, 256, kStyleLineEnds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk w;
    w.vs.zoom_x_num = 1;
    const auto calls = w.run({c.attr, el(kVPos, 0, 0, 0, 0, 0), el(c.figure, 5, 0, 0, 9, 9)});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].style.line_style, c.style);
    EXPECT_EQ(calls[0].style.pen_width, c.width);
    EXPECT_EQ(calls[0].style.flags & c.flags_set, c.flags_set);
    EXPECT_EQ(calls[0].style.pen.index, 5);
  }
}

TEST(ElementWalk, WidthsFollowTheZoomPair) {
  uint32_t flags = 0;
  EXPECT_EQ(line_width_of(3, 5, 2, &flags), 3 * 5 * 256 / 2);
  EXPECT_EQ(line_width_of(3, 2, 0, &flags), 3 * 2 * 256);  // a zero denominator counts as 1
}

TEST(ElementWalk, HostileInputStaysInBounds) {
  const int32_t big = 2147483647;
  struct Case {
    const char* name;
    std::vector<vector_element> elements;
  };
  const Case cases[] = {
      {"huge coordinates", {el(kVPos, 0, 0, 0, -big, -big), el(kVFcircle, 1, 0, 0, -big, 0),
                            el(kVRect, 1, 2, 0, big, big), el(kVEllipse, 1, 2, 0, big, -big)}},
      {"polyline cut short by the array end", {el(kVPosPolyline, 1, 0, 0, 0, 0), el(kVLine, 0, 0, 0, 1, 1)}},
      {"arc at the array end", {el(kVPos), el(kVCirclePie, 1, 0, 0, 5, 0)}},
      {"group brackets unmatched", {el(kVGroupEnd), el(kVGroupStart), el(kVPos), el(kVLine, 1, 0, 0, 2, 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk w;
    const auto calls = w.run(c.elements);
    for (const auto& call : calls) EXPECT_LE(call.count, 4);
  }
  Walk w;
  EXPECT_EQ(gbox_walk_elements(&w.box, nullptr, 5, &w.vs, walk_pass{}), 0);
}

TEST(ElementWalk, MarkedAndNamedGroupsShowTheirBox) {
  struct Case {
    const char* name;
    uint8_t group_bits;
    int pass;
    size_t calls;
    uint32_t flags;
    int32_t fill_transparency;
  };
  const Case cases[] = {
      {"named group", 0x80, 1, 2, 0x800556, 230},
      {"marked group in the marked pass", 0x40, 2, 1, 0x850556, 200},
      {"plain group", 0, 1, 1, 0, 0},
      {"named group in the marked pass", 0x80, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk w;
    const auto calls = w.run({el(kVGroupStart, 0, c.group_bits, 0, 10, 20), el(kVPos, 0, 0, 0, 10, 20),
                              el(kVLine, 3, 0, 0, 30, 40), el(kVGroupEnd)},
                             c.pass);
    ASSERT_EQ(calls.size(), c.calls);
    if (!c.flags) continue;
    EXPECT_EQ(calls[0].style.flags, c.flags);
    EXPECT_EQ(calls[0].style.fill.index, 73);
    EXPECT_EQ(calls[0].style.pen.index, 70);
    EXPECT_EQ(calls[0].style.fill_tr[0], c.fill_transparency);
    EXPECT_EQ(calls[0].style.pen_tr[0], 128);
    EXPECT_EQ(calls[0].count, 4);
  }
  // The walk leaves no group behind for the next one.
  EXPECT_EQ(qe_vector_group_info_action(QE_GT_TOP, nullptr), nullptr);
}

TEST(ElementWalk, VariableVectorModeSetsTheMarkingOfGroupBoxes) {
  const int32_t v1 = 1 << 8 | 2 << 16 | 3 << 24, v2 = 4 << 8 | 5 << 16 | 6 << 24;
  struct Case {
    const char* name;
    uint8_t group_bits;
    int pass;
    int32_t fill, fill_transparency;
  };
  const Case cases[] = {{"named group", 0x80, 1, 1, 230}, {"marked group in the marked pass", 0x40, 2, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk w;
    const auto calls = w.run({el(kVVariableVectorMode, 0, 0, 0, v1, v2), el(kVGroupStart, 0, c.group_bits, 0, 10, 20),
                              el(kVPos, 0, 0, 0, 10, 20), el(kVLine, 3, 0, 0, 30, 40), el(kVGroupEnd)},
                             c.pass);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].style.fill.index, c.fill);
    EXPECT_EQ(calls[0].style.fill_tr[0], c.fill_transparency);
    EXPECT_EQ(calls[0].style.pen.index, 4);
    EXPECT_EQ(calls[0].style.pen_tr[0], 6);
  }
}

TEST(ElementWalk, AScaleTakesTheNextLineOrEllipseWithWhatLiesBetween) {
  struct Case {
    const char* name;
    vector_element figure;
    size_t scaled_call;  // the call drawn as the scale
  };
  const Case cases[] = {
      {"a line", el(kVLine, 3, 0, 0, 30, 40), 0},
      {"an ellipse", el(kVEllipse, 3, 0, 0, 30, 40), 0},
      {"a rectangle leaves it for the line after", el(kVRect, 3, 0, 0, 30, 40), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk w;
    const std::vector<vector_element> e = {el(kVScale, 1, 2, 3, 4, 5),  el(kVLineAttr, 0, 0, 0, 0, 2000),
                                           el(kVPos, 0, 0, 0, 10, 20), c.figure,
                                           el(kVPos, 0, 0, 0, 1, 1),   el(kVLine, 3, 0, 0, 5, 5),
                                           el(kVPos, 0, 0, 0, 2, 2),   el(kVLine, 3, 0, 0, 6, 6)};
    const auto calls = w.run(e);
    ASSERT_EQ(calls.size(), 3u);
    for (size_t k = 0; k < calls.size(); ++k) {
      EXPECT_EQ(calls[k].style.scale, k == c.scaled_call ? &e[0] : nullptr) << k;
      EXPECT_EQ(calls[k].style.pen_width, 0) << "the line attribute belongs to the scale";
    }
  }
}

TEST(ElementWalk, FirstDrawnLeavesEarlierFiguresOut) {
  const std::vector<vector_element> e = {el(kVPos, 0, 0, 0, 0, 0), el(kVLine, 1, 0, 0, 5, 5),
                                         el(kVPos, 0, 0, 0, 7, 7), el(kVLine, 2, 0, 0, 9, 9)};
  Walk w;
  w.vs.zoom_x_num = w.vs.zoom_x_den = 1;
  std::vector<VectorObjectCall> calls;
  vector_object_observer = [&](const VectorObjectCall& c) { calls.push_back(c); };
  walk_pass p;
  p.end = 4, p.first_drawn = 2;
  for (bool foreign : {false, true}) {
    calls.clear();
    p.foreign = foreign;
    gbox_walk_elements(&w.box, e.data(), 4, &w.vs, p);
    ASSERT_EQ(calls.size(), 1u) << foreign;
    EXPECT_EQ(calls[0].points[0].x, 7);
    EXPECT_EQ(calls[0].style.pen.index, 2);
  }
  // Group brackets before the first drawn figure still count: the group box is
  // not drawn again, but the group is left at its end.
  const std::vector<vector_element> g = {el(kVGroupStart, 0, 0x80, 0, 0, 0), el(kVPos, 0, 0, 0, 0, 0),
                                         el(kVLine, 1, 0, 0, 5, 5),          el(kVGroupEnd),
                                         el(kVPos, 0, 0, 0, 7, 7),           el(kVLine, 2, 0, 0, 9, 9)};
  calls.clear();
  p.foreign = false;
  p.end = 6, p.first_drawn = 4;
  gbox_walk_elements(&w.box, g.data(), 6, &w.vs, p);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].style.group_scale[0], 0.0);  // no group transform left on the figure after it
  vector_object_observer = nullptr;
}

TEST(ElementWalk, TextsInTheirBoxOrMeasuredAtTheirPosition) {
  const std::u16string label = u"Pump";
  void* block = qe_alloc(long(2 * (label.size() + 1)));
  std::memcpy(block, label.c_str(), 2 * (label.size() + 1));
  const int32_t text = qe_vector_handle_add(block);
  struct Case {
    const char* name;
    std::vector<vector_element> elements;
    size_t calls;
    int32_t count, align;
    std::vector<std::pair<int32_t, int32_t>> points;
  };
  const Case cases[] = {
      {"in the text box before it",
       {el(kVPos, 0, 0, 0, 2, 3), el(kVTextBox, 1, 0, 0, 12, 8), el(kVTextW, 4, 1, 0, text, 0x21)},
       1, 4, 0x21, {{2, 3}, {12, 3}, {12, 8}, {2, 8}}},
      {"a box given from its far corner grows from the near one",
       {el(kVPos, 0, 0, 0, 12, 8), el(kVTextBox, 1, 0, 0, 2, 3), el(kVTextW, 4, 1, 0, text, 0x12)},
       1, 4, 0x12, {{2, 3}, {12, 3}, {12, 8}, {2, 8}}},
      {"at its position", {el(kVPos, 0, 0, 0, 5, 6), el(kVTextW, 4, 0x22, 0, text, 0x21)}, 1, 1, 2, {{5, 6}}},
      {"without text nothing", {el(kVPos, 0, 0, 0, 5, 6), el(kVTextW, 4, 0, 0, 0, 0)}, 0, 0, 0, {}},
      {"colour 254 shows nothing", {el(kVPos, 0, 0, 0, 5, 6), el(kVTextW, 254, 0, 0, text, 0)}, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<VectorObjectCall> calls;
    std::vector<std::u16string> texts;
    vector_object_observer = [&](const VectorObjectCall& call) {
      calls.push_back(call);
      texts.push_back(call.style.text_chars ? call.style.text_chars : u"");
    };
    figure_style vs{};
    vs.zoom_x_num = vs.zoom_x_den = vs.zoom_y_num = vs.zoom_y_den = 1;
    gbox_rec box{};
    walk_pass p;
    p.end = int32_t(c.elements.size());
    gbox_walk_elements(&box, c.elements.data(), p.end, &vs, p);
    vector_object_observer = nullptr;
    ASSERT_EQ(calls.size(), c.calls);
    if (!c.calls) continue;
    EXPECT_EQ(texts[0], label);
    EXPECT_NE(calls[0].style.flags & kStyleText, 0u);
    EXPECT_EQ(calls[0].count, c.count);
    EXPECT_EQ(calls[0].style.text_align, c.align);
    EXPECT_EQ(calls[0].style.text.index, 4);
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(calls[0].points[i].x, c.points[i].first) << i;
      EXPECT_EQ(calls[0].points[i].y, c.points[i].second) << i;
    }
    // The text is handed over for the call only.
    EXPECT_EQ(vs.text_chars, nullptr);
    EXPECT_EQ(vs.flags & kStyleText, 0u);
  }
  qe_free(qe_vector_handle_ptr(text));
  qe_vector_handle_remove(text);
}

TEST(ElementWalk, RotationAndEffectsReachTheFigure) {
  const vector_element box[2] = {el(kVPos, 0, 0, 0, 0, 0), el(kVFrect, 3, 0, 0, 9, 9)};
  struct Case {
    const char* name;
    std::vector<vector_element> before;
    int pass;
    uint32_t flags_set, flags_clear;
    int32_t angle, centre_x, centre_y;
  };
  const Case cases[] = {
      {"rotation about the figure", {el(kVRotate, 0, 0, 0, 45000)}, 1, kStyleRotated, kStyleCentreGiven, 45000, 0, 0},
      {"rotation about a point", {el(kVRotate, 0, 0, 0, 9000), el(kVRotatePos, 0, 0, 0, 5, 6)}, 1,
       kStyleRotated | kStyleCentreGiven, 0, 9000, 5, 6},
      {"shadow", {el(kVShadow, 7, 1, 0, 0x0a201005, 45000)}, 1, kStyleShadow, kStyleFace, 0, 0, 0},
      {"face effect switched off", {el(kVFaceEffect, 7, 0, 0, 0x0a201005, 45000)}, 1, 0, kStyleFace, 0, 0, 0},
      {"no effects in the marked pass", {el(kVShadow, 7, 1, 0, 0x0a201005, 45000)}, 2, 0, kStyleShadow, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Attributes between a figure's start and the figure.
    std::vector<vector_element> e = {box[0]};
    e.insert(e.end(), c.before.begin(), c.before.end());
    e.push_back(box[1]);
    if (c.pass == 2) e.back().code |= kMarked;
    Walk w;
    const auto calls = w.run(e, c.pass);
    ASSERT_EQ(calls.size(), 1u);
    const figure_style& s = calls[0].style;
    EXPECT_EQ(s.flags & c.flags_set, c.flags_set);
    EXPECT_EQ(s.flags & c.flags_clear, 0u);
    if (c.flags_set & kStyleRotated) {
      EXPECT_EQ(s.rotate_angle, c.angle);
    }
    if (c.flags_set & kStyleCentreGiven) {
      EXPECT_EQ(s.rotate_centre[0], c.centre_x);
      EXPECT_EQ(s.rotate_centre[1], c.centre_y);
    }
    if (c.flags_set & kStyleShadow) {
      const effect_slot& x = s.effects[0];
      EXPECT_EQ((std::vector<int32_t>{x.distance, x.word0, x.angle, x.transparency, x.colour, x.blur}),
                (std::vector<int32_t>{0x0a, 0x05, 45000, 0x10, 7, 0x20}));
    }
  }
  // The next figure starts unrotated.
  Walk w;
  const auto calls = w.run({box[0], el(kVRotate, 0, 0, 0, 45000), box[1], box[0], box[1]});
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].style.flags & kStyleRotated, 0u);
}

TEST(ElementWalk, APointListInAGroupIsDrawnRelativeToTheGroup) {
  struct Case {
    const char* name;
    uint8_t last_bits;
    int32_t dx, dy;
    bool bounded;
  };
  for (const Case& c : {Case{"relative", 0, -100, -50, true}, Case{"absolute", 0x8, 0, 0, false}}) {
    SCOPED_TRACE(c.name);
    Walk w;
    const auto calls = w.run({el(kVGroupStart, 0, 0, 0, 100, 50), el(kVPosPolyline, 3, 0, 0, 110, 60),
                              el(kVLine, 0, 0, 0, 120, 60), el(kVLine, 0, c.last_bits, 0, 120, 70),
                              el(kVGroupEnd, 0, 0, 0, 130, 80)});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].points[0].x, 110 + c.dx);
    EXPECT_EQ(calls[0].points[0].y, 60 + c.dy);
    EXPECT_EQ(calls[0].points[2].x, 120 + c.dx);
    EXPECT_EQ((calls[0].style.flags & kStyleBounded) != 0, c.bounded);
  }
}

// A figure after a named animation, walked at an animation position.
class AnimatedWalk : public test::GboxTest {
 protected:
  std::vector<VectorObjectCall> walk(const std::vector<vector_element>& figure, int32_t pos, int32_t value = 0) {
    std::vector<vector_element> e;
    animatable(e, "clock", 0, 0, 1000, 0, 1000);
    e.insert(e.end(), figure.begin(), figure.end());
    e.push_back(el(kVPos));
    use(e);
    gbox_index_elements(nullptr, &box_);
    gbox_scan_animations(&box_, 0, -1, nullptr);
    EXPECT_EQ(box_.anim_count, 1);
    if (box_.anim_count != 1) return {};
    box_.anim_records[0].s.pos = pos, box_.anim_records[0].s.value = value;
    std::vector<VectorObjectCall> calls;
    texts_.clear();
    vector_object_observer = [&](const VectorObjectCall& call) {
      calls.push_back(call);
      texts_.push_back(call.style.text_chars ? call.style.text_chars : u"");
    };
    figure_style vs{};
    vs.zoom_x_num = vs.zoom_x_den = vs.zoom_y_num = vs.zoom_y_den = 1;
    walk_pass p;
    p.end = int32_t(e.size());
    gbox_walk_elements(&box_, elements_.data(), p.end, &vs, p);
    vector_object_observer = nullptr;
    free_gbox_items(&box_);
    return calls;
  }
  std::vector<std::u16string> texts_;
};

TEST_F(AnimatedWalk, KeyFramesMoveAFigureThatStartsAnimated) {
  struct Case {
    const char* name;
    uint8_t start_bits;
    int32_t dx;
  };
  for (const Case& c : {Case{"animated start", kElemAnimatedStart, 20}, Case{"plain start", 0, 0}}) {
    SCOPED_TRACE(c.name);
    // Halfway to a horizontal offset of 40.
    const auto calls = walk({el(kVPos, 0, c.start_bits, 0, 10, 10), el(kVFrect, 1, 0, 0, 20, 20),
                             el(kVAnimate, kAttrHorizontal, 0, 0, 40, 100)}, 50);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].points[0].x, 10 + c.dx);
    EXPECT_EQ(calls[0].points[2].x, 20 + c.dx);
    EXPECT_EQ(calls[0].points[0].y, 10);
  }
}

TEST_F(AnimatedWalk, EndPointsAndSizeOfASingleFigure) {
  struct Case {
    const char* name;
    int attribute;
    int32_t end_x;  // of a line from (0, 0)
    int32_t start, end;
  };
  // Each key frame is halfway to 40 (20 now).
  const Case cases[] = {
      {"first point x", 47, 10, 20, 10},
      {"second point x", 49, 10, 0, 30},
      {"width lengthens away from the start", 7, 10, 0, 30},
      {"width of a figure drawn backwards", 7, -10, 0, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto calls = walk({el(kVPos, 0, kElemAnimatedStart, 0, 0, 0), el(kVLine, 1, 0, 0, c.end_x, 0),
                             el(kVAnimate, uint8_t(c.attribute), 0, 0, 40, 100)}, 50);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].points[0].x, c.start);
    EXPECT_EQ(calls[0].points[1].x, c.end);
  }
}

TEST_F(AnimatedWalk, AnAnimatedNumberShowsWithTheTextAsItsUnit) {
  struct Case {
    const char* name;
    bool unit;
    std::u16string shown;
  };
  for (const Case& c : {Case{"number and unit", true, u"321V"}, Case{"number alone", false, u"321"}}) {
    SCOPED_TRACE(c.name);
    walk({el(kVPos, 0, kElemAnimatedStart, 0, 5, 6), c.unit ? textw(u"V", 4) : el(kVTextW, 4),
          el(kVAnimate, kAttrText, 0, 0, 3, 100)},
         0, 321);
    EXPECT_EQ(texts_, std::vector<std::u16string>{c.shown});
  }
}

// Picture elements: where the picture goes, its outline, and its one decode.
class WalkImages : public ::testing::Test {
 protected:
  void TearDown() override {
    for (vector_element& e : kept_) free_gbox_image(&e);
  }
  // A BITMAP_MEM holding a w x h PNG.
  vector_element png(int32_t w, int32_t h, uint8_t code = kVBitmapMem) {
    const test::Bytes data = test::converted(test::bmp_file(w, h, 24), false);
    void* block = qe_alloc(long(data.size()));
    std::memcpy(block, data.data(), data.size());
    return el(code, 0, 0, 0, qe_vector_handle_add(block), int32_t(data.size()));
  }
  // Elements whose payloads the fixture frees.
  std::vector<vector_element>& keep(std::vector<vector_element> e) {
    kept_ = std::move(e);
    return kept_;
  }
  std::vector<vector_element> kept_;
};

TEST_F(WalkImages, ThePictureFillsItsBoxOrItsOwnSizeAtThePosition) {
  struct Case {
    const char* name;
    std::vector<vector_element> head;  // before the picture element
    std::vector<std::pair<int32_t, int32_t>> points;
  };
  const Case cases[] = {
      {"in its BITMAP_BOX", {el(kVPos, 0, 0, 0, 10, 20), el(kVBitmapBox, 0, 0, 0, 40, 50)},
       {{10, 20}, {40, 20}, {40, 50}, {10, 50}}},
      {"in a sized BITMAP_BOX", {el(kVPos, 0, 0, 0, 10, 20), el(kVBitmapBox, 0, 2, 0, 30, 30)},
       {{10, 20}, {40, 20}, {40, 50}, {10, 50}}},
      {"its own 5 x 3 pixels", {el(kVPos, 0, 0, 0, 10, 20)}, {{10, 20}, {14, 20}, {14, 22}, {10, 22}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<vector_element> e = c.head;
    e.push_back(png(5, 3));
    Walk w;
    const auto calls = w.run(keep(e));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].style.flags & kStyleImage);
    EXPECT_EQ(test::bmp_size_of(calls[0].style.image), std::make_pair(5, 3));
    ASSERT_EQ(calls[0].count, 4);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(calls[0].points[i].x, c.points[i].first) << i;
      EXPECT_EQ(calls[0].points[i].y, c.points[i].second) << i;
    }
    EXPECT_EQ(w.vs.image, nullptr);  // nothing of the picture stays in the state
    TearDown();
  }
}

TEST_F(WalkImages, AnOutlinedBoxIsDrawnFirstWidenedByThePen) {
  // A pen of 3 pixels: the outline lies 2 pixels out on every side.
  std::vector<vector_element> e = {el(kVLineAttr, 0, 0, 0, -1, 3), el(kVPos, 0, 0, 0, 10, 20),
                                   el(kVBitmapBox, 4, 1, 9, 40, 50)};
  e.push_back(png(5, 3));
  Walk w;
  const auto calls = w.run(keep(e));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].style.image, nullptr);
  EXPECT_TRUE(calls[0].style.flags & kStyleOutline);
  EXPECT_FALSE(calls[0].style.flags & kStyleFill);
  EXPECT_EQ(calls[0].points[0].x, 8);
  EXPECT_EQ(calls[0].points[0].y, 18);
  EXPECT_EQ(calls[0].points[2].x, 42);
  EXPECT_EQ(calls[0].points[2].y, 52);
  EXPECT_NE(calls[1].style.image, nullptr);
  EXPECT_FALSE(calls[1].style.flags & kStyleOutline);
  EXPECT_EQ(calls[1].points[0].x, 10);
}

TEST_F(WalkImages, ABoxWaitingForItsPictureDataIsDrawn) {
  Walk w;
  const auto calls = w.run({el(kVPos, 0, 0, 0, 10, 20), el(kVBitmapBox, 4, 0, 0, 40, 50), el(kVBitmapMem)});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].style.image, nullptr);
  EXPECT_EQ(calls[0].points[2].x, 40);
}

TEST_F(WalkImages, DecodedOnceThenDrawnFromTheElementUntilDrawnNew) {
  std::vector<vector_element>& e = keep({el(kVPos, 0, 0, 0, 0, 0), el(kVBitmapBox, 0, 0, 0, 9, 9), png(5, 3)});
  Walk w;
  const int64_t before = gbox_image_decodes();
  for (int round = 0; round < 3; ++round) w.run(e);
  EXPECT_EQ(gbox_image_decodes(), before + 1);
  w.box.stored[kGboxFlagsWord] |= kGboxDrawNew;
  w.run(e);
  EXPECT_EQ(gbox_image_decodes(), before + 2);
  EXPECT_EQ(w.calls.size(), 4u);
  for (const VectorObjectCall& c : w.calls) EXPECT_NE(c.style.image, nullptr);
}

TEST_F(WalkImages, PicturesThatAreNotDrawn) {
  struct Case {
    const char* name;
    bool marked;
    int pass;
    bool pure_data;
  };
  for (const Case& c : {Case{"unmarked in the marked pass", false, 2, false},
                        Case{"another process's array", false, 1, true}}) {
    SCOPED_TRACE(c.name);
    std::vector<vector_element>& e = keep({el(kVPos, 0, 0, 0, 0, 0), png(5, 3)});
    if (c.marked) e[1].code |= kMarked;
    Walk w;
    w.vs.zoom_x_num = w.vs.zoom_x_den = w.vs.zoom_y_num = w.vs.zoom_y_den = 1;
    vector_object_observer = [&w](const VectorObjectCall& call) { w.calls.push_back(call); };
    walk_pass p;
    p.end = int32_t(e.size()), p.pass = c.pass, p.pure_data = c.pure_data;
    const int64_t before = gbox_image_decodes();
    gbox_walk_elements(&w.box, e.data(), int32_t(e.size()), &w.vs, p);
    vector_object_observer = nullptr;
    EXPECT_TRUE(w.calls.empty());
    EXPECT_EQ(gbox_image_decodes(), before);
    TearDown();
  }
}

}  // namespace
}  // namespace qe
