#include "editors/vecedit/vecedit_anim_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_send.h"
#include "library/Sarvint9.h"
#include "library/core/signals.h"
#include "library/objects/color_select.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/transport/transport.h"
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

namespace qe::vecedit {

namespace {

constexpr int kReach = 3;  // pixels around a dot or a segment that still hit it

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
  const double t = l > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l, 0.0, 1.0) : 0.0;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

bool within_reach(const ChartGeometry& g, int x, int y) {
  return x >= g.x - kReach && x <= g.x + g.width + kReach && y >= g.y - kReach && y <= g.y + g.height + kReach;
}

// Whether a button is down with the pointer on the chart, and where.
bool pressed_on_chart(int* x, int* y) {
  int left = 0, middle = 0, right = 0;
  return qe_get_obj_cursor(0, kChartObject, x, y, &left, &middle, &right) > 0 && (left || middle || right);
}

// The press is over once every button is up (or the pointer left the chart).
void wait_for_release() {
  int x = 0, y = 0;
  while (pressed_on_chart(&x, &y)) tsleep(0x80000000u | 16);
}

// `given`: the place came with the call (the chart's menu); otherwise it is
// where the pointer was pressed, and the press drags the point it hit.
int click(vecedit_state& s, int x, int y, int insert, bool given) {
  AnimationPanel& p = animation_panel();
  const ChartGeometry& g = p.geometry;
  if (!within_reach(g, x, y)) return 0;
  const int d = find_animation_element(s, p.number);
  animation_info a{};
  if (p.kind < 0 || s.current < 0 || s.current >= s.count || d < 0 || !decode_animation(s.elements + d, s.count - d, &a))
    return 0;
  const int figure = figure_start(s, s.current);
  std::vector<vector_element> points = collect_points(s, figure, p.kind, p.number, s.polygon_point);
  const ChartScale scale = chart_scale(p.kind, points, a.lower, a.upper, g);
  if (!p.keep_scale) p.scale = scale;
  p.keep_scale = true;
  int changed = 0;
  int hit = -1;
  for (size_t i = 0; i < points.size() && hit < 0; ++i)
    if (std::abs(chart_x(p.scale, g, points[i].value2) - x) <= kReach &&
        std::abs(chart_y(p.scale, g, points[i].value1) - y) <= kReach)
      hit = static_cast<int>(i);
  if (hit >= 0 && !insert) {
    vecedit_push_undo(s);
    points.erase(points.begin() + hit);
    replace_points(s, figure, p.number, p.kind, points, s.polygon_point);
    p.selected_row = std::max(0, hit - 1);
    changed = 1;
  } else if (hit >= 0) {
    p.selected_row = hit;
    refresh_chart(s);
    const std::vector<vector_element> before = points;
    // The ends keep their steps: they only move up and down.
    const int n = static_cast<int>(points.size());
    const int own = chart_x(p.scale, g, points[static_cast<size_t>(hit)].value2);
    const int lower = hit > 0 && hit < n - 1 ? chart_x(p.scale, g, points[static_cast<size_t>(hit - 1)].value2) : own;
    const int upper = hit > 0 && hit < n - 1 ? chart_x(p.scale, g, points[static_cast<size_t>(hit + 1)].value2) : own;
    if (!given) {
      const int moves = chart_drag(s, hit, x, y, lower, upper);
      if (moves < 0) {
        replace_points(s, figure, p.number, p.kind, before, s.polygon_point);
        changed = 1;
      } else {
        changed = moves > 0;
      }
      points = collect_points(s, figure, p.kind, p.number, s.polygon_point);
      if (hit < static_cast<int>(points.size())) preview_animation(s, p.number, points[static_cast<size_t>(hit)].value2);
    }
  } else if (insert) {
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      const int ax = chart_x(p.scale, g, points[i].value2), bx = chart_x(p.scale, g, points[i + 1].value2);
      const bool between = given && x > ax && x < bx;
      if (!between && segment_distance(x, y, ax, chart_y(p.scale, g, points[i].value1), bx,
                                       chart_y(p.scale, g, points[i + 1].value1)) > kReach)
        continue;
      vector_element point = points[i];
      point.value2 = chart_step_at(p.scale, g, x);
      if (property_class(p.kind) != PropertyClass::kColour) point.value1 = chart_value_at(p.scale, g, y);
      vecedit_push_undo(s);
      points.insert(points.begin() + static_cast<long>(i) + 1, point);
      replace_points(s, figure, p.number, p.kind, points, s.polygon_point);
      p.selected_row = static_cast<int>(i) + 1;
      preview_animation(s, p.number, point.value2);
      changed = 1;
      if (!given && chart_drag(s, static_cast<int>(i) + 1, x, y, ax, bx) < 0) {
        // Another button ends the drag: the point made by this click goes again.
        points = collect_points(s, figure, p.kind, p.number, s.polygon_point);
        if (i + 1 < points.size()) points.erase(points.begin() + static_cast<long>(i) + 1);
        replace_points(s, figure, p.number, p.kind, points, s.polygon_point);
      }
      break;
    }
  }
  if (changed) vecedit_send_elements(s, 0x300);
  refresh_chart(s);
  return changed;
}

}  // namespace

int chart_click(vecedit_state& s, int x, int y, int insert) {
  const bool given = x != -1 || y != -1;
  if (!given && !pressed_on_chart(&x, &y)) return 0;
  const int changed = click(s, x, y, insert, given);
  AnimationPanel& p = animation_panel();
  p.keep_scale = false;
  if (!given) wait_for_release();
  return changed;
}

int chart_press(vecedit_state& s) {
  int x = 0, y = 0;
  if (animation_panel().kind < 0 || !pressed_on_chart(&x, &y) || !within_reach(animation_panel().geometry, x, y))
    return 0;
  chart_click(s, -1, -1, 1);
  return 1;
}

int chart_drag(vecedit_state& s, int row, int x, int y, int lower_x, int upper_x) {
  AnimationPanel& p = animation_panel();
  const ChartGeometry& g = p.geometry;
  const int figure = figure_start(s, s.current);
  // Sending while a point moves must leave the order of the points alone.
  ++send_state().no_sorting;
  const int lo = std::min(lower_x, upper_x), hi = std::max(lower_x, upper_x);
  // Held where it was pressed, a point stays as it is, even when the press
  // lay a little beside its dot.
  int moves = 0, last_x = std::clamp(x, lo, hi), last_y = y;
  bool pushed = false;
  for (;;) {
    int cx = 0, cy = 0, left = 0, middle = 0, right = 0;
    if (qe_get_obj_cursor(0, kChartObject, &cx, &cy, &left, &middle, &right) < 0) break;
    if (middle || right) {
      moves = -1;
      break;
    }
    if (!left) break;
    cx = std::clamp(cx, lo, hi);
    if (cx == last_x && cy == last_y) {
      qe_tsleep(20);
      continue;
    }
    last_x = cx, last_y = cy;
    std::vector<vector_element> points = collect_points(s, figure, p.kind, p.number, s.polygon_point);
    if (row < 0 || row >= static_cast<int>(points.size())) break;
    if (!pushed) vecedit_push_undo(s);
    pushed = true;
    vector_element& point = points[static_cast<size_t>(row)];
    point.value2 = chart_step_at(p.scale, g, cx);
    if (property_class(p.kind) != PropertyClass::kColour) point.value1 = chart_value_at(p.scale, g, cy);
    replace_points(s, figure, p.number, p.kind, points, s.polygon_point);
    vecedit_send_elements(s, 0x300);
    preview_animation(s, p.number, point.value2);
    p.selected_row = row;
    refresh_chart(s);
    qe_flush();
    ++moves;
  }
  --send_state().no_sorting;
  return moves;
}

}  // namespace qe::vecedit

namespace qe::vecedit {

namespace {

// A decimal number from `at`, the fraction dropped; false without a digit.
bool read_number(const std::u16string& line, size_t& at, int32_t* out) {
  while (at < line.size() && line[at] == u' ') ++at;
  bool negative = false;
  if (at < line.size() && (line[at] == u'-' || line[at] == u'+')) negative = line[at++] == u'-';
  int64_t v = 0;
  size_t digits = 0;
  for (; at < line.size() && line[at] >= u'0' && line[at] <= u'9'; ++at, ++digits)
    v = std::min<int64_t>(v * 10 + (line[at] - u'0'), int64_t{INT32_MAX} + 1);
  if (digits == 0) return false;
  v = negative ? -v : v;
  *out = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  return true;
}

}  // namespace

bool read_table_line(const std::u16string& line, int32_t* step, int32_t* value) {
  size_t at = line.find(u'\t');
  if (at == std::u16string::npos || !read_number(line, ++at, step)) return false;
  at = line.find(u'\t', at);
  return at != std::u16string::npos && read_number(line, ++at, value);
}

void edit_table_cell(vecedit_state& s, int row, int column) {
  AnimationPanel& p = animation_panel();
  if (p.kind < 0 || p.number < 0 || !s.elements || s.current < 0 || s.current >= s.count || row < 0) return;
  const int d = find_animation_element(s, p.number);
  animation_info a{};
  if (d < 0 || !decode_animation(s.elements + d, s.count - d, &a)) return;
  const int figure = figure_start(s, s.current);
  std::vector<vector_element> points = collect_points(s, figure, p.kind, p.number, s.polygon_point);
  const int n = static_cast<int>(points.size());
  if (row >= n) return;
  const PropertyClass c = property_class(p.kind);
  const int table = c == PropertyClass::kColour ? kColourTable : kPlainTable;
  std::vector<char16_t> text(4096, 0);
  if (qe_get_textW(0, table, reinterpret_cast<qe_wchar*>(text.data()), row) < 0) return;
  text.back() = 0;
  const std::u16string line(text.data());
  if (static_cast<size_t>(row) < p.view.lines.size()) p.view.lines[static_cast<size_t>(row)] = line;
  int32_t step = 0, value = 0;
  // A cell emptied or typed over with letters leaves the point as it was.
  if (!read_table_line(line, &step, &value)) return;
  const int32_t lower = row > 0 ? points[static_cast<size_t>(row - 1)].value2 : a.lower;
  const int32_t upper = row < n - 1 ? points[static_cast<size_t>(row + 1)].value2 : a.upper;
  vector_element& point = points[static_cast<size_t>(row)];
  point.value2 = std::clamp(step, std::min(lower, upper), std::max(lower, upper));
  if (c == PropertyClass::kAngle) {
    point.value1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} * 1000, INT32_MIN, INT32_MAX));
  } else if (c == PropertyClass::kColour) {
    preview_animation(s, p.number, point.value2);
    p.selected_row = row;
    refresh_chart(s);
    const bool single = p.kind == 0 || p.kind == 2 || p.kind == 16;
    if (column == 2 || (column == 3 && !single)) {
      const int shift = column == 2 ? 0 : 8;
      const int chosen = qe_select_color(0, table, 0, point.value1 >> shift & 0xff, -1);
      if (chosen >= 0 && chosen < 256) {
        if (single) point.value1 = chosen;
        else point.value1 = static_cast<int32_t>((static_cast<uint32_t>(point.value1) & ~(0xffu << shift)) |
                                                 static_cast<uint32_t>(chosen) << shift);
        // The colour control of the line shows the choice.
        p.view.lines.clear();
      }
    }
  } else {
    point.value1 = value;
  }
  replace_points(s, figure, p.number, p.kind, points, s.polygon_point);
  vecedit_send_elements(s, 0x300);
  preview_animation(s, p.number, point.value2);
  p.selected_row = row;
  refresh_chart(s);
}

}  // namespace qe::vecedit
