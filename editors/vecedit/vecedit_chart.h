// The characteristic chart of the animation panel: the scale taken from a
// property's points and the curve, frame and markers drawn for them.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// 8-bit text byte by byte as 16-bit text.
std::u16string widen(const char* text);
// Degrees with one decimal and the degree sign, from 1/1000 degree.
std::u16string degrees(double thousandths);
// The inline icon of a pool; empty when the library refuses it.
std::u16string icon(int pool, int number);

struct ChartGeometry {
  int32_t x = 30, y = -120, width = 200, height = 100;
};

struct ChartScale {
  int32_t range;          // R: the axis spans 2R from the value origin
  double step_origin, value_origin;
  double steps_per_unit, values_per_unit;
};

// The scale for the points (sorted by step) of a property of `kind` on an
// animation from lower to upper.
ChartScale chart_scale(int kind, const std::vector<vector_element>& points, int lower, int upper,
                       const ChartGeometry& g);
// Where a point goes in the chart.
int32_t chart_x(const ChartScale& scale, const ChartGeometry& g, int32_t step);
int32_t chart_y(const ChartScale& scale, const ChartGeometry& g, int32_t value);

// The chart's elements for the points: the curve (and its area or colour
// bands), the frame, and for colours a marker per point. `colour` is the
// value a point put in front at the first step gets for colour kinds.
std::vector<vector_element> build_chart(int kind, const std::vector<vector_element>& points, int lower,
                                        const ChartScale& scale, const ChartGeometry& g, int32_t colour);

}  // namespace qe::vecedit

#include <string>

#include "library/vectors/vector.h"

namespace qe::vecedit {

// The point table's lines for the points (sorted by step); the selected
// line carries the selection icon, inner lines the remove mark. A line equal
// to the one before is left out.
std::vector<std::u16string> table_lines(int kind, const std::vector<vector_element>& points, int selected);

// The ten property records that label the chart, with the texts they point at.
struct ChartLabels {
  std::string x_min, x_max, y_zero;
  std::u16string y_min, y_max, title;
  vector_property records[10];
};
// Fills labels for an animation from lower to upper (none: has_animation false).
void chart_labels(int kind, bool has_animation, int lower, int upper, const ChartScale& scale,
                  int32_t selected_step, ChartLabels& labels);

// The chart object of the main window and what it shows.
constexpr int kChartObject = 118, kFirstCurveElement = 196;
struct ChartView {
  int first = kFirstCurveElement;  // where the curve starts in the chart's list
  int count = 0;                   // curve elements there now
  std::vector<std::u16string> lines;  // the table's lines as last sent
};
// Replaces the chart's curve by `curve` with the least change and sends the labels.
void draw_chart(ChartView& view, const std::vector<vector_element>& curve, const ChartLabels& labels);
// Sends the lines that differ from the ones last sent and drops the surplus.
void set_table_lines(ChartView& view, int tree, int object, const std::vector<std::u16string>& lines);

}  // namespace qe::vecedit
