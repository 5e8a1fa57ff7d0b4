// The animation panel's state: the property being animated, its animation,
// the chart's scale while the mouse works on it, and the chart and table
// refilled from the selected figure's points.
#pragma once
#include <cstdint>
#include <string>

#include "editors/vecedit/vecedit_chart.h"
#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

constexpr int kPlainTable = 124, kColourTable = 135;

struct AnimationPanel {
  int selector = -1;  // the property selector object, -1: none
  int kind = -1;      // the property kind, -1: none
  int number = -1;    // its animation, -1: not bound
  int selected_row = 0;
  bool keep_scale = false;  // set while the chart is worked with the mouse
  ChartGeometry geometry;
  ChartScale scale{};
  ChartView view;
};
AnimationPanel& animation_panel();

// Whether a property animation is being edited.
int property_animation_active(vecedit_state& state);
// Chart and table for the selected figure's points of the property.
void refresh_chart(vecedit_state& state);
void refresh_chart_after_undo(vecedit_state& state);

// A click in the chart at x, y (both -1: where the pointer is, when a button
// is down): removes the point under it, or with `insert` adds one on the
// curve there. Without coordinates it returns once every button is up.
// 1 when the points changed.
int chart_click(vecedit_state& state, int x, int y, int insert);

// The main loop's press outside the canvas: when the left button is down on
// the chart's plot, the press is worked there (a dot dragged, or a point
// added on the curve and dragged) until every button is up. 0 when the press
// belongs to something else.
int chart_press(vecedit_state& state);

// Drags the row-th point of the property while the left button is down,
// x held in lower_x..upper_x: the moves made, -1 when the middle or right
// button ended it.
int chart_drag(vecedit_state& state, int row, int x, int y, int lower_x, int upper_x);

// Takes the step and value typed into the table's row back into its point;
// column 2 or 3 of a colour table opens the colour dialog for the first or
// second colour. The step stays between the neighbouring lines' steps.
void edit_table_cell(vecedit_state& state, int row, int column);
// The step and value at the start of a table line ("\t<step>\t<value>");
// false when the line does not hold them.
bool read_table_line(const std::u16string& line, int32_t* step, int32_t* value);

// The step and value a chart position stands for; fractions above one half
// go up.
int32_t chart_step_at(const ChartScale& scale, const ChartGeometry& g, int x);
int32_t chart_value_at(const ChartScale& scale, const ChartGeometry& g, int y);

}  // namespace qe::vecedit
