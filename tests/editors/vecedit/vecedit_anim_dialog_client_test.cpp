// The animation dialog on a server of the test's own: the form filled for a
// new or a named animation, the checks of its fields, kind changes, Cancel
// and OK, and the question whether points follow a changed range; the
// property selectors and the animation choice of the panel; the value table
// and its point dialog.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_anim_dialog.h"
#include "editors/vecedit/vecedit_anim_panel.h"
#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_points.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_rows.h"
#include "editors/vecedit/vecedit_selectors.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_value_table.h"
#include "library/Sarvint9.h"
#include "library/events/events.h"
#include "library/objects/object_desc.h"
#include "tests/editors/vecedit/vecedit_server.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/server_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

constexpr int T = kAnimationTree;
constexpr int kMessage = 205, kNameField = 254, kLastField = 256, kNumberField = 258, kRunTime = 237;
constexpr int kFirstField = 561, kFrames = 834, kKindSelector = 808, kPicture = 255, kPathField = 832;

int32_t halves(int32_t high, int32_t low) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xffff));
}

// A definition from first to last without a mode.
std::vector<vector_element> definition(int number, const char* name, int first, int last) {
  return {el(kAnimationReference, halves(first, last), 0, 0, 0, number), el(kName, payload_text(name), 0)};
}

std::string field(int object) {
  char text[256] = {};
  qe_get_textA(T, object, text, 0);
  return text;
}
std::u16string pool_text(int n) {
  char16_t t[300] = {};
  qe_get_textW(-2, n, reinterpret_cast<qe_wchar*>(t), 0);
  return t;
}
std::u16string message() {
  char16_t t[300] = {};
  qe_get_textW(T, kMessage, reinterpret_cast<qe_wchar*>(t), 0);
  return t;
}
bool ok_enabled() { return (qe_get_handling(T, -3) & QE_SELECTABLE) != 0; }

// A value typed into a field and confirmed there.
int type(AnimationDialog& d, int object, const char* text) {
  qe_set_text_unformatedA(T, object, text, 0);
  Qe_event ev{};
  ev.object = object;
  return d.handle(object, ev);
}
int press(AnimationDialog& d, int object) {
  Qe_event ev{};
  ev.object = object;
  return d.handle(object, ev);
}
void queue(int object) { ASSERT_GE(qe_send_task_event(getpid(), object), 0); }

class AnimationDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(qe::vecedit::test::serve_as_vecedit("vecanim", &server_));
    send_state() = SendState{};
    animation_rows().clear();
    send_record() = SendRecord{};
    send_record().on = true;
  }
  void TearDown() override {
    send_record() = SendRecord{};
    clear_undo(undo_stack());
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  std::unique_ptr<qe::test::ServerGuard> server_;
};

TEST_F(AnimationDialogTest, ANewAnimationIsProposed) {
  List l({el(kPos, 0, 0), el(kFrect, 10, 10)});
  AnimationDialog d(l.s, nullptr, -1);
  EXPECT_EQ(field(kNumberField), "0");
  EXPECT_EQ(field(kNameField), "ANIMATE_0");
  EXPECT_EQ(field(kFirstField), "0");
  EXPECT_EQ(field(kLastField), "100");
  EXPECT_EQ(field(kRunTime), "0");
  EXPECT_EQ(qe_get_pos(T, kKindSelector), 0);
  EXPECT_TRUE(ok_enabled());
  EXPECT_EQ(d.end(-2), 0);
  EXPECT_EQ(l.s.count, 2);
}

TEST_F(AnimationDialogTest, WithEveryNumberTakenOkStaysOff) {
  std::vector<vector_element> v;
  for (int n = 0; n < 128; ++n) {
    const std::vector<vector_element> one = definition(n, ("A" + std::to_string(n)).c_str(), 0, 10);
    v.insert(v.end(), one.begin(), one.end());
  }
  List l(v);
  AnimationDialog d(l.s, "unknown name", -1);
  EXPECT_EQ(field(kNumberField), "128");
  EXPECT_FALSE(ok_enabled());
  // OK pressed anyway (Return) writes nothing.
  EXPECT_EQ(press(d, -3), 0);
  EXPECT_EQ(l.s.count, 256);
  d.end(-2);
}

TEST_F(AnimationDialogTest, FieldsAreCheckedAsTyped) {
  struct Case {
    int object;
    const char* text;
    int message;  // pool text the message line shows
    bool ok;
  };
  const Case cases[] = {
      {kNameField, "", 38, false},
      {kNameField, "Other", 39, false},
      {kNameField, "Fresh", 35, true},
      {kFirstField, "40000", 40, true},  // not taken: the step stays valid
      {kFirstField, "-40000", 40, false},
      {kFirstField, "-5", 83, true},
      {kLastField, "40000", 40, false},
      {kLastField, "300", 83, true},
      {kNumberField, "200", 36, false},
      {kNumberField, "7", 37, false},
      {kNumberField, "3", 35, true},
      {kFrames, "1", 85, true},
      {kFrames, "5", 84, true},
  };
  List l(definition(7, "Other", 0, 10));
  AnimationDialog d(l.s, nullptr, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.object) + " " + c.text);
    EXPECT_EQ(type(d, c.object, c.text), 0);
    EXPECT_EQ(message(), pool_text(c.message));
    EXPECT_EQ(ok_enabled(), c.ok);
  }
  EXPECT_EQ(d.info.lower, -5) << "a value out of range is not taken";
  EXPECT_EQ(d.info.upper, 300);
  EXPECT_EQ(d.info.mode_count, 5);
  d.end(-2);
}

// A kind chosen writes the definition at once; Cancel takes it back whole.
TEST_F(AnimationDialogTest, CancelAfterAKindChangeLeavesTheListAsItWas) {
  struct Case {
    int position;  // of the kind selector
    int kind;
    int picture;
  };
  const Case cases[] = {{1, kPathKind, 1}, {2, kValueKind, 2}, {3, kFigureKind, 3}, {4, kHorizontalKind, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    List l({el(kPos, 0, 0), el(kFrect, 10, 10), el(kPosPolyline, 0, 0), el(kLine, 5, 5), el(kLine, 9, 1)});
    const std::vector<vector_element> before = l.elements();
    {
      AnimationDialog d(l.s, nullptr, -1);
      qe_set_pos(T, kKindSelector, c.position);
      EXPECT_EQ(press(d, kKindSelector), 0);
      EXPECT_EQ(d.info.kind, c.kind);
      EXPECT_EQ(qe_get_pos(T, kPicture), c.picture);
      ASSERT_EQ(l.s.count, 8) << "reference, name and mode at the head";
      EXPECT_EQ(l[0].code, kAnimationReference);
      EXPECT_EQ(l[2].code, kAnimateMode);
      EXPECT_EQ(l[2].p1, c.kind);
      if (c.kind == kPathKind) {
        EXPECT_EQ(d.path, 5);
        EXPECT_EQ(field(kPathField), "5");
        EXPECT_EQ(l[5].p2 & 0x04, 0x04);
      }
      Qe_event ev{};
      ev.button = 27;
      EXPECT_EQ(d.handle(-26, ev), -2) << "Escape cancels";
      EXPECT_EQ(d.end(-2), 0);
    }
    ASSERT_EQ(l.s.count, static_cast<int>(before.size()));
    for (int i = 0; i < l.s.count; ++i) EXPECT_TRUE(qe::vecedit::test::same(l[i], before[static_cast<size_t>(i)])) << i;
  }
}

TEST_F(AnimationDialogTest, QueuedOkWritesTheGroup) {
  List l({el(kPos, 0, 0), el(kFrect, 10, 10)});
  queue(-3);
  ASSERT_EQ(run_animation_dialog(l.s, nullptr, -1), 1);
  ASSERT_EQ(l.s.count, 4);
  EXPECT_EQ(l[0].code, kAnimationReference);
  EXPECT_EQ(l[0].value1, halves(0, 100));
  EXPECT_EQ(l[0].p3, 0);
  ASSERT_EQ(l[1].code, kName);
  EXPECT_STREQ(payload_text8(l[1].value1), "ANIMATE_0");
  EXPECT_EQ(l[2].code, kPos) << "no mode for a definition without a kind";
  const std::vector<int>& flags = send_record().flags;
  ASSERT_GE(flags.size(), 2u);
  EXPECT_EQ(flags[flags.size() - 2], 0x900);
  EXPECT_EQ(flags.back(), 0x306);
}

TEST_F(AnimationDialogTest, AQueuedCancelKeepsTheList) {
  List l(definition(0, "Move", 0, 10));
  queue(-2);
  EXPECT_EQ(run_animation_dialog(l.s, "Move", -1), 0);
  EXPECT_EQ(l.s.count, 2);
  EXPECT_STREQ(payload_text8(l[1].value1), "Move");
}

TEST_F(AnimationDialogTest, OpeningByNameReadsTheDefinition) {
  std::vector<vector_element> v = definition(4, "Move", -20, 30);
  v[0].value2 = halves(1500, 7);
  v.push_back(el(kAnimateMode, halves(-20, 30), 51 << 16, 0, 0, 16));
  v[1].value2 = 3;  // kind byte 0 with a path: a path animation
  v.insert(v.end(), {el(kPosPolyline, 0, 0), el(kLine, 1, 1), el(kLine, 2, 2)});
  List l(v);
  AnimationDialog d(l.s, "Move", -1);
  EXPECT_EQ(field(kNumberField), "4");
  EXPECT_EQ(field(kFirstField), "-20");
  EXPECT_EQ(field(kLastField), "30");
  EXPECT_EQ(field(kRunTime), "1500");
  EXPECT_EQ(d.info.kind, kPathKind);
  EXPECT_EQ(qe_get_pos(T, kKindSelector), 1);
  EXPECT_EQ(qe_get_pos(T, kPicture), 1);
  d.end(-2);
}

TEST_F(AnimationDialogTest, RescalingPointsMapsTheRange) {
  EXPECT_EQ(rescale_step(0, 0, 100, 0, 200), 0);
  EXPECT_EQ(rescale_step(50, 0, 100, 0, 200), 100);
  EXPECT_EQ(rescale_step(100, 0, 100, 0, 200), 200);
  EXPECT_EQ(rescale_step(1, 0, 3, 0, 1), 0) << "truncating";
  EXPECT_EQ(rescale_step(7, 5, 5, 0, 10), 7) << "a single step stays";
  EXPECT_EQ(rescale_step(-32767, -32767, 32767, 32767, -32767), 32767) << "no overflow";
}

// Points at 0, 50 and 100 when the range becomes 0..200: YES moves them,
// NO keeps them, CANCEL goes back to the dialog.
TEST_F(AnimationDialogTest, AChangedRangeAsksWhetherPointsFollow) {
  struct Case {
    int answer;
    int result;
    int32_t steps[3];
  };
  const Case cases[] = {{-5, 1, {0, 100, 200}}, {-6, 1, {0, 50, 100}}, {-2, 0, {0, 50, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::vector<vector_element> v = definition(0, "Move", 0, 100);
    v.insert(v.end(), {el(kPos, 0, 0, 0, 0x80), el(kFrect, 10, 10), el(kAnimate, 1, 0, 7, 0, 0),
                       el(kAnimate, 2, 50, 7, 0, 0), el(kAnimate, 3, 100, 7, 0, 0)});
    List l(v);
    AnimationDialog d(l.s, "Move", -1);
    type(d, kLastField, "200");
    queue(c.answer);
    EXPECT_EQ(press(d, -3), c.result);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l[4 + i].value2, c.steps[i]) << i;
    if (c.result == 0) {
      EXPECT_EQ(field(kLastField), "100") << "the dialog goes on with the old range";
      EXPECT_EQ(l[0].value1, halves(0, 100));
    } else {
      EXPECT_EQ(l[0].value1, halves(0, 200));
    }
    d.end(c.result == 1 ? 1 : -2);
  }
}

}  // namespace

namespace {

// The row slider's scale: the ticks are its group byte, the rest stays.
TEST_F(AnimationDialogTest, SliderTicksGoToTheGroupByte) {
  constexpr int kRowSlider = 263;
  slider_ext_rec before{};
  ASSERT_GE(qe_get_slider_ext(0, kRowSlider, &before), 0);
  for (const auto& [count, ticks] : {std::pair{101, 11}, std::pair{15, 8}, std::pair{5, 5}}) {
    set_slider_ticks(0, kRowSlider, count);
    slider_ext_rec after{};
    ASSERT_GE(qe_get_slider_ext(0, kRowSlider, &after), 0);
    EXPECT_EQ(after.field[15], ticks) << count;
    EXPECT_EQ(after.field[19], before.field[19]) << "the position byte stays";
  }
}

}  // namespace

namespace {

class PropertySelectors : public AnimationDialogTest {
 protected:
  void TearDown() override {
    animation_panel() = AnimationPanel{};
    if (vecedit_editor_mode() == 2) {
      List none({});
      vecedit_set_mode(none.s, 1);
    }
    AnimationDialogTest::TearDown();
  }
  static int animate_points(const List& l) {
    int n = 0;
    for (const vector_element& e : l.elements()) n += kind_of(e) == kAnimate;
    return n;
  }
};

TEST_F(PropertySelectors, SelectorsNameTheirProperty) {
  struct Case {
    int object, panel, column, kind;
  };
  const Case cases[] = {
      {77, -1, 0, 4},  {114, -1, 0, 9}, {153, -1, 0, 20}, {155, -1, 0, 21}, {287, -1, 0, 14},
      {133, 3, 0, 12}, {133, 4, 0, 13}, {133, 5, 0, 17},  {133, -1, 0, -1}, {799, -1, 2, 24},
      {799, -1, 4, 25}, {799, -1, 3, -1}, {13, -1, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(selector_property(c.object, c.panel, c.column).kind, c.kind) << c.object;
}

TEST_F(PropertySelectors, SelectorsHideWithoutAnObject) {
  enable_selectors(0);
  // Every one of the grid goes: none is left standing alone.
  for (int object = 0; object < 1000; ++object)
    if (is_selector(object) && object != kPointTable) EXPECT_NE(qe_get_attr(0, object) & 0x100, 0) << object;
  EXPECT_NE(qe_get_attr(0, 242) & 0x100, 0);
  EXPECT_EQ(qe_get_handling(0, 226) & QE_SELECTABLE, 0);
  enable_selectors(1);
  EXPECT_EQ(qe_get_attr(0, 77) & 0x100, 0);
  EXPECT_NE(qe_get_handling(0, 226) & QE_SELECTABLE, 0);
}

// The editor turns each selector's "DIRECTION" back after its press: the
// server answers that for a drawing only, so every selector but the point
// table is a graphic object.
TEST_F(PropertySelectors, SelectorsAreDrawings) {
  constexpr int kGraphic = 21;
  int selectors = 0;
  for (int object = 0; object < 1000; ++object) {
    if (!is_selector(object) || object == kPointTable) continue;
    ++selectors;
    qe::Object d{};
    ASSERT_GE(qe_get_obj_desc(0, object, &d), 0) << object;
    EXPECT_EQ(d.typ, kGraphic) << object;
  }
  EXPECT_EQ(selectors, 34);
}

// Line thickness bound to an animation without points gets one at each end;
// entry 0 of the choice takes them away again.
TEST_F(PropertySelectors, BindingMakesEndPointsAndEntryZeroRemovesThem) {
  std::vector<vector_element> v = definition(3, "Move", 0, 100);
  v.insert(v.end(), {el(kPos, 0, 0), el(kLine, 50, 50)});
  List l(v);
  l.s.current = 2;
  ASSERT_EQ(is_animation_panel_event(l.s, 77), 1);
  animation_panel_event(l.s, 77);
  EXPECT_EQ(animation_panel().kind, 4);
  EXPECT_EQ(animation_panel().number, -1);
  EXPECT_EQ(animate_points(l), 0) << "no animation yet, no points";
  choose_animation(l.s, 1);
  EXPECT_EQ(animation_panel().number, 3);
  const std::vector<vector_element> points = collect_points(l.s, l.s.current, 4, 3);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].value2, 0);
  EXPECT_EQ(points[1].value2, 100);
  EXPECT_EQ(animate_points(l), 2);
  choose_animation(l.s, 0);
  EXPECT_EQ(animate_points(l), 0);
  EXPECT_EQ(animation_panel().number, -1);
  animation_panel_event(l.s, kLeavePanel);
  EXPECT_EQ(animation_panel().kind, -1);
}

// Without the left button down a drag ends at once: nothing changes and
// nothing goes to the undo stack.
TEST_F(PropertySelectors, ADragWithoutTheButtonChangesNothing) {
  std::vector<vector_element> v = definition(3, "Move", 0, 100);
  v.insert(v.end(), {el(kPos, 0, 0), el(kLine, 50, 50)});
  List l(v);
  l.s.current = 2;
  animation_panel_event(l.s, 77);
  choose_animation(l.s, 1);
  clear_undo(undo_stack());
  const std::vector<vector_element> before = l.elements();
  const AnimationPanel& p = animation_panel();
  const int x = p.geometry.x + p.geometry.width / 2, y = p.geometry.y + p.geometry.height / 2;
  EXPECT_EQ(chart_drag(l.s, 1, x, y, p.geometry.x, p.geometry.x + p.geometry.width), 0);
  EXPECT_EQ(undo_stack().count, 0);
  EXPECT_EQ(send_state().no_sorting, 0) << "the sort is allowed again";
  const std::vector<vector_element> after = l.elements();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(qe::vecedit::test::same(after[i], before[i])) << i;
}

// Column 2 of the polygon's point table animates that point's x: the
// points go directly behind the point's element.
TEST_F(PropertySelectors, ThePointTablePicksAPointsX) {
  std::vector<vector_element> v = definition(3, "Move", 0, 100);
  v.insert(v.end(), {el(kPosPolyline, 0, 0), el(kLine, 50, 0), el(kLine, 50, 50)});
  List l(v);
  l.s.current = 2;
  // The table's event as the server sends it: row 1, column 2.
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = kPointTable;
  ev.cursor_x1 = 2, ev.cursor_y1 = 1;
  ev.from = getpid();
  ASSERT_GE(qe_send_task_event_ext(getpid(), &ev), 0);
  ASSERT_EQ(qe_event(), kPointTable);
  panel_event(l.s, kPointTable);
  EXPECT_EQ(animation_panel().kind, kPolygonPointX);
  EXPECT_EQ(l.s.polygon_point, 3) << "the second point's line";
  EXPECT_EQ(l.s.current, 2) << "its figure";
  choose_animation(l.s, 1);
  ASSERT_EQ(l.s.count, 7);
  EXPECT_EQ(kind_of(l[3]), kLine);
  for (int i : {4, 5}) {
    EXPECT_EQ(kind_of(l[i]), kAnimate) << i;
    EXPECT_EQ(l[i].p1, kPolygonPointX) << i;
  }
  EXPECT_EQ(l[4].value2, 0);
  EXPECT_EQ(l[5].value2, 100);
  EXPECT_EQ(kind_of(l[6]), kLine) << "the third point after them";
}

TEST(PointRules, NewStepsAndTransparencyPercent) {
  const auto at = [](std::initializer_list<int32_t> steps) {
    std::vector<vector_element> v;
    for (int32_t step : steps) v.push_back(el(kAnimate, 0, step));
    return v;
  };
  EXPECT_EQ(new_point_step({}, 0, 100), 100) << "the first point lands on the last step";
  EXPECT_EQ(new_point_step(at({0, 40}), 0, 100), 70) << "behind the last point";
  EXPECT_EQ(new_point_step(at({0, 60, 100}), 0, 100), 80) << "between the last two";
  EXPECT_EQ(new_point_step(at({100}), 0, 100), 50);
  EXPECT_EQ(transparency_of_percent(50), 127);
  EXPECT_EQ(transparency_of_percent(100), 255);
  EXPECT_EQ(percent_of_transparency(255), 100);
  EXPECT_EQ(point_page(12), 2);
  EXPECT_EQ(point_page(18), -1);
  EXPECT_EQ(point_page(99), -1);
}

// A filled rectangle whose colour (kind 0) has three points on animation 3.
std::vector<vector_element> animated_rectangle() {
  std::vector<vector_element> v = definition(3, "Move", 0, 100);
  v.insert(v.end(), {el(kPos, 0, 0, 0, 0x80), el(kAnimate, 1, 0, 0, 0, 3), el(kAnimate, 2, 50, 0, 0, 3),
                     el(kAnimate, 3, 100, 0, 0, 3), el(kFrect, 40, 40)});
  return v;
}

TEST_F(AnimationDialogTest, ValueTableEntryZeroDeletesAndCancelBringsBack) {
  List l(animated_rectangle());
  l.s.current = 2;
  const std::vector<vector_element> before = l.elements();
  ValueTableDialog d(l.s, kNoPosition, kNoPosition);
  ASSERT_TRUE(d.found);
  EXPECT_EQ(d.kind, 0);
  EXPECT_EQ(d.number, 3);
  EXPECT_EQ(d.points().size(), 3u);
  EXPECT_NE(qe_get_handling(kValueTableTree, 480) & QE_SELECTABLE, 0);
  Qe_event ev{};
  ev.source_pos = 0;
  EXPECT_EQ(d.handle(559, ev), 0);
  EXPECT_EQ(d.points().size(), 0u) << "gone at once";
  EXPECT_EQ(l.s.count, static_cast<int>(before.size()) - 3);
  EXPECT_EQ(qe_get_handling(kValueTableTree, 480) & QE_SELECTABLE, 0);
  EXPECT_EQ(d.end(-2), 0);
  ASSERT_EQ(l.s.count, static_cast<int>(before.size()));
  // The name is the copy's own text now; the rest is as it was, byte for byte.
  EXPECT_STREQ(payload_text8(l[1].value1), "Move");
  for (int i = 0; i < l.s.count; ++i)
    if (i != 1) EXPECT_TRUE(qe::vecedit::test::same(l[i], before[static_cast<size_t>(i)])) << i;
}

TEST_F(AnimationDialogTest, ValueTableOkTellsWhetherTheListChanged) {
  List l(animated_rectangle());
  l.s.current = 2;
  {
    ValueTableDialog d(l.s, kNoPosition, kNoPosition);
    EXPECT_EQ(d.end(-3), 0) << "nothing changed";
  }
  ValueTableDialog d(l.s, kNoPosition, kNoPosition);
  Qe_event ev{};
  ev.source_pos = 0;
  d.handle(559, ev);
  EXPECT_EQ(d.end(-3), 1);
  EXPECT_EQ(l.s.count, 4);
}

TEST_F(AnimationDialogTest, ValueTableWithoutAFigureChangesNothing) {
  List l(animated_rectangle());
  l.s.current = -1;
  EXPECT_EQ(run_value_table_dialog(l.s, kNoPosition, kNoPosition), 0);
  EXPECT_EQ(l.s.count, 7);
}

TEST_F(AnimationDialogTest, PointDialogMakesChangesAndDeletesPoints) {
  std::vector<vector_element> v = definition(3, "Move", 0, 100);
  v.insert(v.end(), {el(kPos, 0, 0), el(kFrect, 40, 40)});
  List l(v);
  l.s.current = 2;
  queue(-3);
  ASSERT_EQ(run_point_dialog(l.s, 3, 12, -1), 1);
  std::vector<vector_element> points = collect_points(l.s, 2, 12, 3);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].value2, 100) << "the last step";
  EXPECT_EQ(l[2].p2 & 0x80, 0x80) << "the figure is marked as animated";
  queue(-2);
  EXPECT_EQ(run_point_dialog(l.s, 3, 12, 0 | kChangePoint), 0);
  EXPECT_EQ(collect_points(l.s, 2, 12, 3).size(), 1u);
  EXPECT_EQ(run_point_dialog(l.s, 3, 12, 0 | kDeletePoint), 1) << "deleted without the dialog";
  EXPECT_EQ(collect_points(l.s, 2, 12, 3).size(), 0u);
  EXPECT_EQ(run_point_dialog(l.s, 3, 12, 5 | kDeletePoint), 0) << "no such point";
}

// Values chosen on the point dialog's sliders: a transparency of 50 % is
// stored as 127, a rotation of 45 degrees as 45,000 thousandths.
TEST_F(AnimationDialogTest, PointDialogStoresSliderValuesByKind) {
  struct Case {
    int kind, slider, position;
    int32_t stored;
  };
  const Case cases[] = {{12, 502, 50, 127}, {12, 502, 100, 255}, {9, 506, 45, 45000}, {26, 506, 360, 360000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<vector_element> v = definition(3, "Move", 0, 100);
    v.insert(v.end(), {el(kPos, 0, 0), el(kFrect, 40, 40)});
    List l(v);
    l.s.current = 2;
    Qe_event ev;
    std::memset(&ev, 0xff, sizeof ev);
    ev.object = c.slider, ev.source_pos = c.position, ev.flags = 0;
    ASSERT_GE(qe_send_task_event_ext(getpid(), &ev), 0);
    queue(-3);
    ASSERT_EQ(run_point_dialog(l.s, 3, c.kind, -1), 1);
    const std::vector<vector_element> points = collect_points(l.s, 2, c.kind, 3);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].value1, c.stored);
  }
}

// Definitions from a file: a number past the signed byte, a mode of an
// unknown kind and a path index outside the list open without harm and
// cannot be confirmed as they are.
TEST_F(AnimationDialogTest, BadDefinitionsOpenSafely) {
  std::vector<vector_element> v = definition(200, "Bad", 0, 10);
  v.push_back(el(kAnimateMode, halves(0, 10), 11 << 16, 9, 0, 16));
  v[1].value2 = 5000;
  v.insert(v.end(), {el(kPos, 0, 0), el(kLine, 5, 5)});
  List l(v);
  {
    AnimationDialog d(l.s, "Bad", -1);
    EXPECT_EQ(d.number, -56);
    EXPECT_FALSE(ok_enabled());
    EXPECT_EQ(press(d, 827), 0) << "the next path from outside the list";
    type(d, kPathField, "99999");
    EXPECT_EQ(press(d, -3), 0);
    EXPECT_EQ(d.end(-2), 0);
  }
  EXPECT_EQ(l.s.count, 5);
  EXPECT_EQ(l[0].p3, 200);
}

}  // namespace
