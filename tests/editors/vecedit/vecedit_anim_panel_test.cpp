// The animation panel's chart positions and its state.
#include <gtest/gtest.h>

#include "editors/vecedit/vecedit_anim_panel.h"

#include <vector>

#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_points.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;

namespace {

TEST(ChartPosition, StepsAndValuesRoundUpOnlyAboveOneHalf) {
  const ChartGeometry g;  // 30, -120, 200 x 100
  ChartScale s{};
  s.step_origin = 10, s.steps_per_unit = 0.5;
  s.value_origin = -50, s.values_per_unit = 0.3;
  const struct {
    int x;
    int32_t step;
  } steps[] = {{30, 10}, {31, 10}, {32, 11}, {33, 11}, {0, 10}, {230, 110}, {5000, 110}};
  for (const auto& c : steps) EXPECT_EQ(chart_step_at(s, g, c.x), c.step) << c.x;
  const struct {
    int y;
    int32_t value;
  } values[] = {{-120, -50}, {-118, -49}, {-115, -49}, {-300, -50}, {-20, -20}, {400, -20}};
  for (const auto& c : values) EXPECT_EQ(chart_value_at(s, g, c.y), c.value) << c.y;
}

TEST(ChartPosition, NoPropertyNoChart) {
  vecedit_state s{};
  vecedit_state_init(s);
  animation_panel() = AnimationPanel{};
  EXPECT_EQ(property_animation_active(s), 0);
  refresh_chart_after_undo(s);  // nothing to draw, no list
  animation_panel().kind = 4;
  EXPECT_EQ(property_animation_active(s), 1);
  refresh_chart(s);
  animation_panel() = AnimationPanel{};
}

// Width (7) of a rectangle on animation 1 from 0 to 100: 0 at step 0 and 40
// at step 100. The chart shows -50..50 over its 100 units, 0.5 steps a unit.
class ChartClicks : public ::testing::Test {
 protected:
  qe::vecedit::test::List l{{qe::vecedit::test::el(kAnimationReference, 100, 0, 0, 0x02, 1),
                             qe::vecedit::test::el(kName, payload_text("A")), qe::vecedit::test::el(kPos),
                             qe::vecedit::test::el(kAnimate, 0, 0, 7, 0, 1),
                             qe::vecedit::test::el(kAnimate, 40, 100, 7, 0, 1), qe::vecedit::test::el(kFrect, 9, 9)}};
  void SetUp() override {
    clear_undo(undo_stack());
    send_record() = SendRecord{};
    send_record().on = true;
    animation_panel() = AnimationPanel{};
    animation_panel().kind = 7;
    animation_panel().number = 1;
    l.s.current = 2;
  }
  void TearDown() override {
    animation_panel() = AnimationPanel{};
    clear_undo(undo_stack());
    send_record() = SendRecord{};
  }
  std::vector<vector_element> points() { return collect_points(l.s, 2, 7, 1); }
};

TEST_F(ChartClicks, InsertingBetweenTwoPointsThenRemovingIt) {
  ASSERT_EQ(chart_click(l.s, 130, -100, 1), 1);
  std::vector<vector_element> p = points();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].value2, 50);
  EXPECT_EQ(p[1].value1, -30);
  EXPECT_EQ(undo_stack().count, 1);
  ASSERT_FALSE(send_record().flags.empty());
  EXPECT_EQ(send_record().flags.back(), 0x300);
  EXPECT_EQ(l[0].value2 & 0xffff, 50) << "previewed at the new step";

  ASSERT_EQ(chart_click(l.s, 131, -101, 0), 1);
  p = points();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].value2, 100);
  EXPECT_EQ(undo_stack().count, 2);
}

TEST_F(ChartClicks, ClicksThatChangeNothing) {
  const std::vector<vector_element> before = l.elements();
  const struct {
    const char* what;
    int x, y, insert, number;
  } cases[] = {
      {"outside the chart", 0, 0, 1, 1},
      {"inserting on a dot", 30, -70, 1, 1},
      {"removing where no dot is", 130, -100, 0, 1},
      {"no definition", 130, -100, 1, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    animation_panel().number = c.number;
    EXPECT_EQ(chart_click(l.s, c.x, c.y, c.insert), 0);
    ASSERT_EQ(l.s.count, static_cast<int>(before.size()));
    for (int i = 0; i < l.s.count; ++i) EXPECT_TRUE(qe::vecedit::test::same(l[i], before[static_cast<size_t>(i)])) << i;
  }
  EXPECT_EQ(undo_stack().count, 0);
}

}  // namespace
