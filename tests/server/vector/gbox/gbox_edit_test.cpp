// Edit modes of graphic boxes, with pointer input fed in this process:
// drawing a new line, moving, turning and reshaping figures by their handles.
#include <gtest/gtest.h>

#include <cstring>

#include "library/core/heap.h"
#include "server/core/standin_recording.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/edit_handles.h"
#include "server/vector/gbox/element_drag.h"
#include "server/vector/gbox/element_stream.h"
#include "server/vector/gbox/gbox_events.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/server/forms/press_fixture.h"

namespace qe::test {
namespace {

// Element kinds (the element list header's names clash with the event header's).
constexpr int kVPos = 0, kVLine = 1, kVRect = 2, kVRotate = 16, kVRotatePos = 17;

vector_element el(int code, int32_t v1, int32_t v2, uint8_t p1 = 0, uint8_t p2 = 0) {
  return vector_element{static_cast<uint8_t>(code), p1, p2, 0, v1, v2};
}

class GboxEdit : public Pressing {
 protected:
  void SetUp() override {
    Pressing::SetUp();
    standin_recording() = false;
    edit_drag_memory() = EditDragMemory{};
    ASSERT_NE(window({{QE_G_BOX, 11, {50, -150, 200, 120}, 0x9}}), nullptr);
    ASSERT_NE(rec(), nullptr);
  }
  void TearDown() override {
    if (obj(11) && rec()) {
      gbox_forget_handles(rec());
      free_gbox_items(rec());
      free_gbox_elements(static_cast<vector_element*>(rec()->elements), rec()->element_count);
      rec()->elements = nullptr, rec()->element_count = 0;
    }
    Pressing::TearDown();
  }
  gbox_rec* rec() { return gbox_of_object(obj(11)); }
  // The box's elements in a heap block of its own, as a client's set leaves them.
  void load(std::initializer_list<vector_element> list) {
    auto* block = static_cast<vector_element*>(qe_alloc(long(list.size() * sizeof(vector_element))));
    std::memcpy(block, list.begin(), list.size() * sizeof(vector_element));
    rec()->elements = block;
    rec()->element_count = int32_t(list.size());
    gbox_index_elements(obj(11), rec());
  }
  const vector_element& elem(int32_t i) { return static_cast<const vector_element*>(rec()->elements)[i]; }
  std::pair<int32_t, int32_t> point(int32_t i) { return {elem(i).value1, elem(i).value2}; }
  QeRect client() {
    area_rec work;
    EXPECT_GE(calc_obj_work_area(obj(11), &work, -1, -1), 0);
    return work.rect[kAreaClient];
  }
  // The screen point of picture (x, y) at zoom 1.
  std::pair<int32_t, int32_t> picture(int32_t x, int32_t y) { return {client().x + x, client().y + y}; }
  void edit_mode(int32_t left, int32_t middle = 0) {
    rec()->stored[kGboxEditModes] = left, rec()->stored[kGboxEditModes + 1] = middle;
  }
  void handles(std::initializer_list<GboxHandle> list) { gbox_handles(rec()).assign(list); }
  // A drag from picture `from` over the points, released at the last.
  int32_t drag(std::pair<int32_t, int32_t> from, std::initializer_list<std::pair<int32_t, int32_t>> over) {
    std::vector<Step> steps;
    uint32_t t = 100;
    for (auto [x, y] : over) steps.push_back({t, picture(x, y).first, picture(x, y).second, kButtonCodeLeft}), t += 100;
    auto last = over.size() ? *(over.end() - 1) : from;
    steps.push_back({t, picture(last.first, last.second).first, picture(last.first, last.second).second, 0});
    script(steps);
    auto [x, y] = picture(from.first, from.second);
    return press(x, y);
  }
  static GboxHandle handle(int32_t x, int32_t y, int32_t element, bool active = true) {
    return GboxHandle{x, y, 0, 0, element, active};
  }
};

TEST_F(GboxEdit, ANewLineFollowsThePointerFromAnEmptySpot) {
  load({el(kVPos, 150, 90), el(kVRect, 160, 100)});
  edit_mode(3);
  std::pair<int32_t, int32_t> mid{};
  int32_t count_mid = 0;
  at(150, [&] { count_mid = rec()->element_count, mid = point(3); });
  EXPECT_EQ(drag({10, 10}, {{40, 30}, {60, 50}}), 11);
  EXPECT_EQ(count_mid, 4) << "one two-point figure while dragging";
  EXPECT_EQ(mid, (std::pair{40, 30}));
  ASSERT_EQ(rec()->element_count, 4);
  EXPECT_EQ(elem(2).code, kVPos);
  EXPECT_EQ(point(2), (std::pair{10, 10}));
  EXPECT_EQ(elem(3).code, kVLine);
  EXPECT_EQ(point(3), (std::pair{60, 50}));
  EXPECT_EQ(point(0), (std::pair{150, 90})) << "the figure before stays";
}

TEST_F(GboxEdit, AClickInTheLineModeIsNoChange) {
  load({el(kVPos, 150, 90), el(kVRect, 160, 100)});
  edit_mode(3);
  EXPECT_EQ(drag({10, 10}, {}), -1);
}

struct ColourCase {
  const char* what;
  int32_t tool_colour;  // left button's tool word
  uint8_t box_colour;
  uint8_t line_colour;
};

class GboxNewLineColour : public GboxEdit, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(GboxNewLineColour, ComesFromTheToolWordOrTheBox) {
  const ColourCase& c = GetParam();
  load({el(kVPos, 150, 90), el(kVRect, 160, 100)});
  edit_mode(3);
  rec()->stored[kGboxFigureColours] = c.tool_colour;
  obj(11)->color = c.box_colour;
  ASSERT_EQ(drag({10, 10}, {{30, 30}}), 11);
  ASSERT_EQ(rec()->element_count, 4);
  EXPECT_EQ(elem(3).p1, c.line_colour);
}

INSTANTIATE_TEST_SUITE_P(Cases, GboxNewLineColour,
                         ::testing::Values(ColourCase{"given", 4, 7, 4}, ColourCase{"black_on_light", -1, 15, 0},
                                           ColourCase{"white_on_dark", -1, 0, 15}),
                         [](const auto& info) { return std::string(info.param.what); });

struct HitCase {
  int32_t size, x, y, hit;
};

class GboxHandleHits : public GboxEdit, public ::testing::WithParamInterface<HitCase> {};

// Handles at 10,10 and 12,10, an inactive one at 30,30; the later one wins.
TEST_P(GboxHandleHits, SquaresFromTheLastHandle) {
  const HitCase& c = GetParam();
  rec()->stored[kGboxHandleSize] = c.size;
  handles({handle(10, 10, 0), handle(12, 10, 0), handle(30, 30, 0, false)});
  EXPECT_EQ(gbox_handle_at(rec(), c.x, c.y), c.hit);
}

INSTANTIATE_TEST_SUITE_P(Cases, GboxHandleHits,
                         ::testing::Values(HitCase{4, 11, 10, 1}, HitCase{4, 8, 8, 0}, HitCase{4, 14, 12, 1},
                                           HitCase{4, 15, 10, -1}, HitCase{4, 10, 13, -1}, HitCase{4, 30, 30, -1},
                                           HitCase{0, 9, 9, 0}, HitCase{0, 8, 10, -1}, HitCase{1, 11, 11, 1}));

TEST_F(GboxEdit, AHandleLeadsToItsFigureWithCentreAndAngle) {
  load({el(kVPos, 0, 0), el(kVLine, 10, 10), el(kVPos, 20, 20), el(kVRotate, 45000, 0), el(kVRotatePos, 5, 6),
        el(kVRect, 40, 40)});
  rec()->zoom_pairs[0] = 2, rec()->zoom_pairs[1] = 1, rec()->zoom_pairs[2] = 3, rec()->zoom_pairs[3] = 1;
  handles({handle(0, 0, 0), handle(10, 10, 0), handle(20, 20, 2), handle(40, 40, 2)});
  int32_t index = 3, cx = -1, cy = -1, angle = -1, angle_element = -2;
  const vector_element* f = handle_figure(rec(), &index, &cx, &cy, &angle, &angle_element);
  ASSERT_EQ(f, &elem(2));
  EXPECT_EQ(index, 1) << "relative to the figure's first handle";
  EXPECT_EQ(cx, 10);
  EXPECT_EQ(cy, 18);
  EXPECT_EQ(angle, 45000);
  EXPECT_EQ(angle_element, 3);
  index = 1;
  ASSERT_EQ(handle_figure(rec(), &index, &cx, &cy, &angle, &angle_element), &elem(0));
  EXPECT_EQ(angle_element, -1);
  index = 4;
  EXPECT_EQ(handle_figure(rec(), &index, &cx, &cy, &angle, &angle_element), nullptr);
}

TEST_F(GboxEdit, AHandleWhoseElementIsMissingLeavesTheFigure) {
  load({el(kVPos, 20, 20), el(kVLine, 40, 40)});
  edit_mode(22);
  handles({handle(20, 20, 7)});
  EXPECT_EQ(element_drag(obj(11), 0, 22, picture(20, 20).first, picture(20, 20).second), -1);
  EXPECT_EQ(drag({20, 20}, {{30, 30}}), -1);
  ASSERT_EQ(rec()->element_count, 2);
  EXPECT_EQ(point(0), (std::pair{20, 20}));
  EXPECT_EQ(point(1), (std::pair{40, 40}));
}

TEST_F(GboxEdit, TheMoveToolTakesTheFirstHandleAndMovesTheWholeFigure) {
  load({el(kVPos, 20, 20), el(kVRect, 50, 60), el(kVPos, 100, 100), el(kVLine, 110, 110)});
  edit_mode(20);
  handles({handle(60, 60, 2), handle(20, 20, 0)});
  EXPECT_EQ(drag({100, 100}, {{105, 90}}), 11);
  EXPECT_EQ(point(2), (std::pair{105, 90}));
  EXPECT_EQ(point(3), (std::pair{115, 100}));
  EXPECT_EQ(point(0), (std::pair{20, 20})) << "other figures stay";
  EXPECT_EQ(event_position().x1, 105);
  EXPECT_EQ(event_position().y1, 90);
  EXPECT_EQ(edit_drag_memory().figure, 2);
}

TEST_F(GboxEdit, AClientChangingTheElementsDuringADragKeepsItsChange) {
  load({el(kVPos, 20, 20), el(kVRect, 50, 60), el(kVPos, 100, 100), el(kVLine, 110, 110)});
  edit_mode(20);
  handles({handle(20, 20, 0)});
  at(150, [&] { rec()->element_count -= 1; });  // the last element goes
  EXPECT_EQ(drag({20, 20}, {{30, 30}, {40, 40}}), -1);
  rec()->element_count += 1;
  EXPECT_EQ(point(0), (std::pair{30, 30})) << "the step before the change stays, none after it";
  EXPECT_EQ(point(2), (std::pair{100, 100}));
}

TEST_F(GboxEdit, PickModeGivesTheBoxWithoutChange) {
  load({el(kVPos, 20, 20), el(kVLine, 40, 40)});
  edit_mode(1);
  handles({handle(20, 20, 0)});
  EXPECT_EQ(drag({20, 20}, {{30, 30}}), 11);
  EXPECT_EQ(point(0), (std::pair{20, 20}));
}

TEST_F(GboxEdit, RotationReportsTheNewAngleAndLeavesTheElements) {
  load({el(kVPos, 40, 40), el(kVRotate, 10000, 0), el(kVRotatePos, 50, 50), el(kVRect, 60, 60)});
  edit_mode(21);
  handles({handle(60, 50, 0)});
  EXPECT_EQ(drag({60, 50}, {{50, 60}}), 11);
  EXPECT_EQ(event_position().x1, 100000) << "10 degrees plus a quarter turn";
  EXPECT_EQ(event_position().y1, 0);
  EXPECT_EQ(elem(1).value1, 10000);
  EXPECT_EQ(point(3), (std::pair{60, 60}));
}

TEST_F(GboxEdit, ATurnedLineIsReshapedInItsOwnFrame) {
  load({el(kVPos, 50, 50), el(kVLine, 70, 50), el(kVRotate, 90000, 0), el(kVRotatePos, 50, 50)});
  edit_mode(22);
  handles({handle(50, 50, 0), handle(50, 70, 0)});
  // Above the centre on screen is to the right of it before the turn.
  EXPECT_EQ(drag({50, 70}, {{50, 80}}), 11);
  EXPECT_EQ(point(1), (std::pair{80, 50}));
  EXPECT_EQ(point(0), (std::pair{50, 50}));
}

struct CornerCase {
  int32_t handle;
  int32_t x0, y0, x1, y1;  // the box after dragging the handle to 70, 15
};

class GboxBoxHandles : public GboxEdit, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(GboxBoxHandles, MoveTheirCornerOrEdge) {
  const CornerCase& c = GetParam();
  load({el(kVPos, 20, 20), el(kVRect, 60, 50)});
  edit_mode(22);
  handles({handle(-100, -100, 0, false), handle(-100, -100, 0, false), handle(-100, -100, 0, false),
           handle(-100, -100, 0, false), handle(-100, -100, 0, false), handle(-100, -100, 0, false),
           handle(-100, -100, 0, false), handle(-100, -100, 0, false), handle(-100, -100, 0, false)});
  gbox_handles(rec())[size_t(c.handle)] = handle(40, 35, 0);
  EXPECT_EQ(drag({40, 35}, {{70, 15}}), 11);
  EXPECT_EQ(point(0), (std::pair{c.x0, c.y0}));
  EXPECT_EQ(point(1), (std::pair{c.x1, c.y1}));
  EXPECT_EQ(event_position().x1, std::min(c.x0, c.x1));
  EXPECT_EQ(event_position().y1, std::min(c.y0, c.y1));
  EXPECT_EQ(event_position().x2, std::max(c.x0, c.x1));
  EXPECT_EQ(event_position().y2, std::max(c.y0, c.y1));
}

INSTANTIATE_TEST_SUITE_P(Handles, GboxBoxHandles,
                         ::testing::Values(CornerCase{0, 70, 15, 60, 50}, CornerCase{1, 20, 15, 70, 50},
                                           CornerCase{2, 20, 20, 70, 15}, CornerCase{3, 70, 20, 60, 15},
                                           CornerCase{4, 20, 15, 60, 50}, CornerCase{5, 20, 20, 70, 50},
                                           CornerCase{6, 20, 20, 60, 15}, CornerCase{7, 70, 20, 60, 50}));

TEST_F(GboxEdit, ASizedBoxKeepsItsSizeForm) {
  load({el(kVPos, 20, 20), el(kVRect, 40, 30, 0, 0x2)});
  edit_mode(22);
  handles({handle(60, 50, 0), handle(60, 50, 0), handle(60, 50, 0)});
  EXPECT_EQ(drag({60, 50}, {{70, 55}}), 11);
  EXPECT_EQ(point(0), (std::pair{20, 20}));
  EXPECT_EQ(point(1), (std::pair{50, 35})) << "width and height to the new corner";
}

TEST_F(GboxEdit, EachButtonHasItsFigureColour) {
  rec()->stored[kGboxFigureColours] = 4, rec()->stored[kGboxFigureColours + 1] = 5;
  rec()->stored[kGboxFigureColours + 2] = -1;
  obj(11)->color = 0;
  EXPECT_EQ(new_figure_colour(obj(11), rec(), 0), 4);
  EXPECT_EQ(new_figure_colour(obj(11), rec(), 1), 5);
  EXPECT_EQ(new_figure_colour(obj(11), rec(), 2), 15);
}

TEST_F(GboxEdit, ModeNineStartsWhereTheLastDragEnded) {
  load({el(kVPos, 150, 90), el(kVRect, 160, 100)});
  edit_mode(3);
  ASSERT_EQ(drag({10, 10}, {{60, 50}}), 11);
  edit_mode(9);
  // A press that does not move still ends away from the last end.
  EXPECT_EQ(drag({80, 80}, {}), 11);
  EXPECT_EQ(drag({80, 80}, {}), -1) << "now the last end is here";
}

}  // namespace
}  // namespace qe::test
