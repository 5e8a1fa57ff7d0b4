// Animation points: ANIMATE elements that pair a step of an animation with
// a value of one property of their figure, the property kinds and their
// classes, and keeping a property's points in the figure.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

constexpr int kPropertyKinds = 51;  // named kinds; 51 itself has a caption only
constexpr int kPolygonPointX = 24, kPolygonPointY = 25;
constexpr uint8_t kHasPoints = 0x80;  // on the figure start

enum class PropertyClass { kPlain, kAngle, kColour, kTransparency };
PropertyClass property_class(int kind);
// The property's name; "" outside 0..50.
const char* property_name(int kind);
// A new point's value from the settings; false when the kind has none.
bool default_point_value(const vecedit_state& state, int kind, int32_t* value);

// The points of (kind, number) of the figure holding index, by step; number
// -1 takes any. For the polygon-point kinds with a point index given, only
// the points standing behind that point.
std::vector<vector_element> collect_points(const vecedit_state& state, int index, int kind, int number,
                                           int polygon_point = -1);
// The n-th point of (kind, number) in the figure, in list order; -1: none.
int find_point(const vecedit_state& state, int figure, int number, int kind, int n);
// Replaces the figure's points of (kind, number) by `points`; the index the
// first went to, -1 when the list could not grow.
int replace_points(vecedit_state& state, int figure, int number, int kind, const std::vector<vector_element>& points,
                   int polygon_point = -1);
// Gives the property points at the animation's first and last step; true
// when points were added.
bool ensure_end_points(vecedit_state& state, int figure, int number, int kind, int lower, int upper,
                       int polygon_point = -1);

}  // namespace qe::vecedit
