// The animation panel's chart positions and its state.
#include <gtest/gtest.h>

#include "editors/vecedit/vecedit_anim_panel.h"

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

}  // namespace
