// Stand-in for the direction measure of the scales along lines and ellipses, until those
// are built: what wide-line stroking reads of it.
#pragma once
#include <cstdint>

#include "server/vector/standin_raster.h"

namespace qe {

inline constexpr uint32_t kModeStretchX = 0x40, kModeStretchY = 0x80;  // transform_flags

// vector_angle of (dx, dy) after x (mode 0x40) or y (0x80) is multiplied by the state's
// aspect ratio stretch_num / stretch_den.
int32_t scale_angle(int64_t dx, int64_t dy, const figure_style* settings);

}  // namespace qe
