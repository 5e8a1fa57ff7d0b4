// Scales: marks and value labels along a line or an elliptic figure. The
// walk hands the SCALE element to the figure's state; scale_points runs
// before the figure is drawn and draw_scale after it.
#pragma once
#include <cstdint>
#include <string>

#include "library/qe_types.h"
#include "server/vector/standin_raster.h"

namespace qe {

inline constexpr uint8_t kScaleHidden = 255;
struct scale_point {
  int32_t x, y;   // 1/256 pixel
  int32_t angle;  // direction of the scale here, 0..359,999
  uint8_t spare0, level, spare1, spare2;  // level: 0 minor, 1 medium, 2 major, 255 hidden
};
static_assert(sizeof(scale_point) == 16);

struct scale_point_list {
  const vector_element* scale;
  scale_point* points;  // mem_alloc'd; the caller frees it
  int32_t count;
};

// Fills `list` for an ellipse (rect {x, y, w, h}, 1/256 pixel) or a line
// (line {x0, y0, x1, y1}, pixels); null when nothing is made. Clears vs->scale.
scale_point_list* scale_points(figure_style* vs, const int32_t* rect, int32_t start, int32_t sweep,
                               const int32_t* line, scale_point_list* list);
// Draws marks and labels of `list` along a figure of `figure_type` (14 ellipse, 1 or 512 line).
void draw_scale(display_rec* d, figure_style* vs, scale_point_list* list, int32_t figure_type);

// The value of a "FIRST="/"LAST=" text, its decimals, unit and raw text
// (each out buffer holds 100 units).
double parse_scale_value(const qe_wchar* text, int32_t* decimals, qe_wchar* unit, qe_wchar* raw);
// A computed label: `decimals` places, trimmed unless both ends had decimals, and the unit.
std::u16string format_scale_label(double value, int32_t decimals, bool both_decimal, const qe_wchar* unit);
inline constexpr uint32_t kModeStretchX = 0x40, kModeStretchY = 0x80;  // transform_flags
inline constexpr uint32_t kModeDeviceSpace = 0x20000;                   // transform_flags: positions are pixels
// vector_angle of (dx, dy) after x (mode 0x40) or y (0x80) is multiplied by the state's
// aspect ratio stretch_num / stretch_den.
int32_t scale_angle(int64_t dx, int64_t dy, const figure_style* settings);

}  // namespace qe
