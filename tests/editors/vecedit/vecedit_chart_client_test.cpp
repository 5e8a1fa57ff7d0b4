// The characteristic chart as the server holds it: a server child built from
// the server's code answers questions about graphic box 118 (its elements,
// its named entries and their texts and values), so the form's own drawing
// (plot area, labels, zero line, slider) and the curve the editor writes
// behind it can be read back. Then the table cells typed back into points.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/server/objects/fixture_server.h"
// The client's API and the editor after the server's headers.
#include "editors/vecedit/vecedit_anim_panel.h"
#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_points.h"
#include "editors/vecedit/vecedit_selectors.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "library/Sarvint9.h"
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/texts.h"
#include "library/transport/transport.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

constexpr int32_t kProbe = 111;
// The names the chart's drawing gives its figures and values.
const char* const kNames[] = {"X_MIN", "X_MAX", "Y_MIN", "Y_MAX", "Y_ZERO", "Y_TITLE", "SLIDER", "ZERO_LINE",
                              "SLIDER_VISIBILITY"};
enum NameIndex { kXMin, kXMax, kYMin, kYMax, kYZero, kYTitle, kSlider, kZeroLine, kVisibility };

enum Question : int32_t {
  kCount,      // elements of the chart, -1 without a box
  kWord,       // element arg[1]: arg[2] 0 the four bytes, 1 value 1, 2 value 2
  kElement,    // the element entry arg[1] names, -1 none
  kTextUnit,   // unit arg[2] of entry arg[1]'s text, 0 past its end, -1 without text
  kFirst,      // the entry's mode range
  kLast,
  kValue,      // its value and position
  kPosition,
  kZeroColour, // the line colour of the zero line's figure
  kCode34,     // the box's flag set by the nameless record
};

qe::gbox_rec* chart_box(qe::obj_rec** object) {
  *object = qe::find_obj(0, kChartObject);
  qe::gbox_rec* box = *object ? qe::gbox_of_object(*object) : nullptr;
  if (box && !box->entries) qe::gbox_index_elements(*object, box);
  return box;
}

int32_t probe(qe::Call& call) {
  const auto a = [&](int i) { return int32_t(call.arg[i]); };
  qe::obj_rec* object = nullptr;
  qe::gbox_rec* box = chart_box(&object);
  if (!box) return -1;
  int32_t count = 0;
  const vector_element* list = qe::gbox_element_array(box, &count);
  if (a(0) == kCount) return count;
  if (a(0) == kCode34) return (box->stored[qe::kGboxFlagsWord] & qe::kGboxCode34) != 0;
  if (a(0) == kWord) {
    if (!list || a(1) < 0 || a(1) >= count) return -1;
    const vector_element& e = list[a(1)];
    if (a(2) == 1) return e.value1;
    if (a(2) == 2) return e.value2;
    return int32_t(uint32_t(e.code) | uint32_t(e.p1) << 8 | uint32_t(e.p2) << 16 | uint32_t(e.p3) << 24);
  }
  if (a(1) < 0 || a(1) >= int32_t(std::size(kNames))) return -1;
  const int32_t at = qe::gbox_find_name(box, kNames[a(1)]);
  if (at < 0) return -1;
  const qe::gbox_name_entry& e = box->entries[at];
  switch (a(0)) {
    case kElement: return e.element_index;
    case kTextUnit: {
      if (!e.text) return -1;
      for (int32_t i = 0; i <= a(2); ++i)
        if (!e.text[i]) return 0;
      return e.text[a(2)];
    }
    case kFirst: return e.s.first;
    case kLast: return e.s.last;
    case kValue: return e.s.value;
    case kPosition: return e.s.pos;
    case kZeroColour:
      for (int32_t i = e.element_index; list && i >= 0 && i < count; ++i)
        if ((list[i].code & 0x3f) == kLine) return list[i].p1;
      return -1;
  }
  return -1;
}

void install() { qe::set_command_handler(kProbe, probe); }

QE_CHILD(vecedit_chart_server) { qe::test::run_fixture_server(install); }

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0) {
  return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t{0});
}

std::u16string entry_text(int name) {
  std::u16string t;
  for (int32_t i = 0; i < 64; ++i) {
    const int32_t u = ask(kTextUnit, name, i);
    if (u <= 0) break;
    t.push_back(static_cast<char16_t>(u));
  }
  return t;
}

vector_element element_at(int32_t i) {
  const uint32_t bytes = static_cast<uint32_t>(ask(kWord, i, 0));
  return el(bytes & 0xff, ask(kWord, i, 1), ask(kWord, i, 2), bytes >> 8 & 0xff, bytes >> 16 & 0xff, bytes >> 24);
}

int32_t halves(int32_t high, int32_t low) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xffff));
}

// An animation "Move" of steps 0..100 (number 3) and a line figure at 2.
std::vector<vector_element> line_with_animation() {
  return {el(kAnimationReference, halves(0, 100), 0, 0, 0, 3), el(kName, payload_text("Move"), 0), el(kPos, 0, 0),
          el(kLine, 50, 50)};
}

class ChartTest : public qe::test::FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    setenv("SARVINT9", QE_BINARY_DIR, 1);
    ASSERT_TRUE(start_session("vecchart", "vecedit_chart_server", "QeVecEdit"));
    // The probe answers once the server has made its first pass.
    ASSERT_TRUE(qe::test::poll_for([] { return ask(kCount) != static_cast<int32_t>(0xff439eb2u); }));
    qe_error_action(QE_ERROR_NOTE, nullptr);
    ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/QeVecEdit"), 0);
    ASSERT_GT(qe_form_draw(0), 0);
    send_state() = SendState{};
    animation_panel() = AnimationPanel{};
  }
  void TearDown() override {
    animation_panel() = AnimationPanel{};
    if (vecedit_editor_mode() == 2) {
      List none({});
      vecedit_set_mode(none.s, 1);
    }
    clear_undo(undo_stack());
    send_state() = SendState{};
    stop_session();
    unsetenv("SARVINT9");
  }
  // Binds the selector's property of the figure at 2 to animation "Move".
  static void bind(List& l, int selector) {
    l.s.current = 2;
    animation_panel_event(l.s, selector);
    choose_animation(l.s, 1);
    qe_flush();
  }
  // The curve the server holds behind the form's own elements.
  static std::vector<vector_element> curve() {
    std::vector<vector_element> out;
    for (int32_t i = kFirstCurveElement; i < ask(kCount); ++i) out.push_back(element_at(i));
    return out;
  }
};

// The form's drawing fills exactly the elements before the curve and names
// every figure and value the editor sets.
TEST_F(ChartTest, TheFormsDrawingEndsWhereTheCurveStarts) {
  EXPECT_EQ(ask(kCount), kFirstCurveElement);
  for (int n = kXMin; n <= kVisibility; ++n) {
    const int32_t at = ask(kElement, n);
    EXPECT_GE(at, 0) << kNames[n];
    EXPECT_LT(at, kFirstCurveElement) << kNames[n];
  }
  // The previewed step's marker takes its range through its mode record,
  // of the kind a press reaches only on the marker itself: a slider's mode
  // would take every press on the chart.
  const int32_t slider = ask(kElement, kSlider);
  ASSERT_GE(slider, 0);
  EXPECT_EQ(element_at(slider).code, kAnimationReference);
  EXPECT_EQ(element_at(slider + 2).code, kAnimateMode);
  EXPECT_EQ(element_at(slider + 2).p1, 1);
  EXPECT_EQ(ask(kPosition, kVisibility), 0) << "hidden until a colour is animated";
}

// A line thickness bound to 0..100: the curve follows the form's elements,
// element for element as the editor built it, and the labels name the range.
TEST_F(ChartTest, ACurveAndItsLabelsReachTheServer) {
  List l(line_with_animation());
  bind(l, 77);
  const AnimationPanel& p = animation_panel();
  const std::vector<vector_element> points = collect_points(l.s, 2, 4, 3);
  ASSERT_EQ(points.size(), 2u);
  int32_t colour = 0;
  default_point_value(l.s, 4, &colour);
  const std::vector<vector_element> built = build_chart(4, points, 0, p.scale, p.geometry, colour);
  const std::vector<vector_element> held = curve();
  ASSERT_EQ(held.size(), built.size());
  for (size_t i = 0; i < held.size(); ++i) EXPECT_TRUE(qe::vecedit::test::same(held[i], built[i])) << i;
  EXPECT_EQ(entry_text(kXMin), u"0");
  EXPECT_EQ(entry_text(kXMax), u"100");
  EXPECT_EQ(entry_text(kYMin), u"0");
  EXPECT_EQ(entry_text(kYMax), u"100");
  EXPECT_EQ(entry_text(kYZero), u" ") << "a thickness has no zero line";
  EXPECT_EQ(ask(kZeroColour, kZeroLine), 64);
  EXPECT_EQ(ask(kFirst, kSlider), 0);
  EXPECT_EQ(ask(kLast, kSlider), 100);
  EXPECT_EQ(ask(kCode34), 1);
  EXPECT_EQ(ask(kPosition, kVisibility), 0);
}

// Rotation reaches below zero: its zero line shows; a colour shows the
// slider. Fewer curve elements than before leave no stale ones behind.
TEST_F(ChartTest, TheAxisAndSliderFollowTheKind) {
  List l(line_with_animation());
  bind(l, 114);  // rotation
  EXPECT_EQ(entry_text(kYZero), u"0");
  EXPECT_EQ(ask(kZeroColour, kZeroLine), 0);
  EXPECT_EQ(entry_text(kYMax), u"360.0\u00b0");
  const size_t angle_curve = curve().size();
  animation_panel_event(l.s, kLeavePanel);
  l.s.current = 2;
  animation_panel_event(l.s, 86);  // shadow colour
  ASSERT_EQ(animation_panel().kind, 36);
  choose_animation(l.s, 1);
  qe_flush();
  EXPECT_EQ(ask(kPosition, kVisibility), 1);
  EXPECT_EQ(entry_text(kYMin), u"");
  EXPECT_NE(curve().size(), angle_curve);
  EXPECT_EQ(static_cast<size_t>(ask(kCount)), kFirstCurveElement + curve().size());
  // Unbound: the curve and its frame go.
  choose_animation(l.s, 0);
  qe_flush();
  EXPECT_EQ(ask(kCount), kFirstCurveElement);
}

// A cell typed into and confirmed: the row's point takes the step and value,
// the step held between its neighbours' and the animation's ends.
TEST_F(ChartTest, TypedCellsGoBackIntoThePoints) {
  struct Case {
    int row;
    const char16_t* line;
    int32_t step, value;  // the row's point afterwards
  };
  const Case cases[] = {
      {1, u"\t60\t7\t", 60, 7},
      {1, u"\t60.9\t7.8\t", 60, 7},         // fractions dropped
      {1, u"\t120\t7\t", 100, 7},           // not past the next point
      {1, u"\t-5\t-3\t", 0, -3},            // nor before the one before
      {0, u"\t30\t9\t", 30, 9},
      {2, u"\t70\t4\t", 70, 4},
      {2, u"\t170\t4\t", 100, 4},           // the animation's last step
      {1, u"\tabc\t4\t", 50, 20},           // not a number: kept
      {1, u"", 50, 20},
      {0, nullptr, 0, 0},                     // as shown, behind the selection icon
      {1, nullptr, 50, 20},                   // as shown, before the remove mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " case " << (&c - cases));
    List l(line_with_animation());
    bind(l, 77);
    std::vector<vector_element> points = collect_points(l.s, 2, 4, 3);
    ASSERT_EQ(points.size(), 2u);
    vector_element middle = points[0];
    middle.value2 = 50, middle.value1 = 20;
    points.insert(points.begin() + 1, middle);
    replace_points(l.s, 2, 3, 4, points);
    refresh_chart(l.s);
    if (c.line) ASSERT_GE(qe_set_text_unformatedW(0, kPlainTable, reinterpret_cast<const qe_wchar*>(c.line), c.row), 0);
    edit_table_cell(l.s, c.row, 2);
    points = collect_points(l.s, 2, 4, 3);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[static_cast<size_t>(c.row)].value2, c.step);
    EXPECT_EQ(points[static_cast<size_t>(c.row)].value1, c.value);
    animation_panel() = AnimationPanel{};
  }
}

// Angles are typed in degrees and kept in thousandths; the table shows them
// again with the degree sign.
TEST_F(ChartTest, TypedAnglesAreKeptInThousandths) {
  List l(line_with_animation());
  bind(l, 114);
  ASSERT_GE(qe_set_text_unformatedW(0, kPlainTable, reinterpret_cast<const qe_wchar*>(u"\t0\t45.5\u00b0\t"), 0), 0);
  edit_table_cell(l.s, 0, 2);
  const std::vector<vector_element> points = collect_points(l.s, 2, 9, 3);
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points[0].value1, 45000);
  char16_t line[256] = {};
  qe_get_textW(0, kPlainTable, reinterpret_cast<qe_wchar*>(line), 0);
  EXPECT_NE(std::u16string(line).find(u"\t0\t45.0\u00b0"), std::u16string::npos);
}

// The table's first and last line hold the animation's ends: a click on their
// remove column leaves them; an inner line goes.
TEST_F(ChartTest, OnlyInnerLinesAreRemoved) {
  List l(line_with_animation());
  bind(l, 77);
  std::vector<vector_element> points = collect_points(l.s, 2, 4, 3);
  vector_element middle = points[0];
  middle.value2 = 50;
  points.insert(points.begin() + 1, middle);
  replace_points(l.s, 2, 3, 4, points);
  refresh_chart(l.s);
  auto click_remove = [&](int row) {
    Qe_event ev{};
    ev.object = kPlainTable, ev.cursor_x1 = 3, ev.cursor_y1 = row, ev.cursor_x2 = 0, ev.button = 0x8000FE;
    qe_send_task_event_ext(qe_getpid(), &ev);
    ASSERT_EQ(qe_event(), kPlainTable);
    animation_panel_event(l.s, kPlainTable);
  };
  click_remove(0);
  click_remove(2);
  EXPECT_EQ(collect_points(l.s, 2, 4, 3).size(), 3u);
  click_remove(1);
  points = collect_points(l.s, 2, 4, 3);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].value2, 0);
  EXPECT_EQ(points[1].value2, 100);
}

}  // namespace
