// What the core meter computes without the server: the memory texts, the two
// curves of the system monitor's chart, the gauges' values of the core meter
// and the geometry files' placement.
#pragma once
#include <string>
#include <vector>

#include "library/vectors/vector.h"

namespace qe::monitor {

// Kilobytes as "<n>.<mmm>MB" or, above a million, "GB"; decimal units.
std::string size_text(long kb);

// A curve of the chart: kind 31, kind 8 with 0x80000001, the start point, the
// line points; at most 101 elements, the oldest sample dropped beyond.
constexpr int kCurveCapacity = 102, kCurveLimit = 101;
struct Curve {
  std::vector<vector_element> elements;  // kCurveCapacity long
  int count = 0;                         // elements in use
  uint8_t colour = 0;
  Curve() : elements(kCurveCapacity) {}
};
void curve_add_sample(Curve& curve, int value, uint8_t colour);

// The core meter's readings of one pass.
struct Readings {
  int cpu;  // qe_get_cpu_usage; -1 without a figure
  int page_percent;  // mfree's result
  long total_page, free_page, total_phys, free_phys;  // KB
};
struct GaugeState {
  int smoothed_cpu = 0;
  int last_page = 0;
};
struct GaugeValue {
  int object, value;
  bool operator==(const GaugeValue&) const = default;
};
constexpr int kCpuGauge = 19, kPageGauge = 15, kSwapGauge = 17;
// The gauges that change in this pass, in the order they are sent.
std::vector<GaugeValue> coremeter_pass(GaugeState& s, const Readings& r);

// Where a geometry file puts a window: qe_change_obj_size's left, bottom and
// flags; `use_right_top` when Right and Top were given (left and bottom then
// follow from the window's size).
struct Placement {
  long left = -1, bottom = -1;
  int flags = 0;
};
// `text` is the file's bytes (not NUL-terminated); width and height are the
// window's present size.
Placement geometry_placement(const std::string& text, int width, int height);
// The file's text for a window at (left, bottom) of width x height.
std::string geometry_text(long left, long bottom, long width, long height, bool maximised);

}  // namespace qe::monitor
