#include "editors/vecedit/vecedit_anim_panel.h"

#include <algorithm>
#include <cmath>

#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_points.h"

namespace qe::vecedit {

namespace {

int32_t round_up_above_half(double v) {
  const double f = std::floor(v);
  const double r = v - f > 0.5 ? f + 1 : f;
  return static_cast<int32_t>(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

AnimationPanel& animation_panel() {
  static AnimationPanel panel;
  return panel;
}

int property_animation_active(vecedit_state&) { return animation_panel().kind >= 0 ? 1 : 0; }

void refresh_chart(vecedit_state& s) {
  AnimationPanel& p = animation_panel();
  if (p.kind < 0 || !s.elements || s.current < 0 || s.current >= s.count) return;
  animation_info a{};
  const int d = find_animation_element(s, p.number);
  const bool bound = d >= 0 && decode_animation(s.elements + d, s.count - d, &a);
  const std::vector<vector_element> points =
      bound ? collect_points(s, s.current, p.kind, p.number, s.polygon_point) : std::vector<vector_element>{};
  const ChartScale scale = chart_scale(p.kind, points, a.lower, a.upper, p.geometry);
  if (!p.keep_scale) p.scale = scale;
  int32_t colour = 0;
  default_point_value(s, p.kind, &colour);
  const std::vector<vector_element> curve = bound ? build_chart(p.kind, points, a.lower, p.scale, p.geometry, colour)
                                                  : std::vector<vector_element>{};
  const int row = std::clamp(p.selected_row, 0, std::max(0, static_cast<int>(points.size()) - 1));
  ChartLabels labels;
  chart_labels(p.kind, bound, a.lower, a.upper, p.scale,
               points.empty() ? a.lower : points[static_cast<size_t>(row)].value2, labels);
  draw_chart(p.view, curve, labels);
  const int table = property_class(p.kind) == PropertyClass::kColour ? kColourTable : kPlainTable;
  set_table_lines(p.view, 0, table, table_lines(p.kind, points, row));
}

void refresh_chart_after_undo(vecedit_state& s) {
  if (property_animation_active(s)) refresh_chart(s);
}

int32_t chart_step_at(const ChartScale& s, const ChartGeometry& g, int x) {
  const double dx = std::clamp(x - g.x, 0, std::max(0, g.width));
  return round_up_above_half(s.step_origin + dx * s.steps_per_unit);
}

int32_t chart_value_at(const ChartScale& s, const ChartGeometry& g, int y) {
  const double dy = std::clamp(y - g.y, 0, std::max(0, g.height));
  return round_up_above_half(s.value_origin + dy * s.values_per_unit);
}

}  // namespace qe::vecedit
