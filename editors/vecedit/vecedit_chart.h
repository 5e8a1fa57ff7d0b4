// The characteristic chart of the animation panel: the scale taken from a
// property's points and the curve, frame and markers drawn for them.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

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
