// One point of a figure path: the polyline point of thin lines and the outline point of
// polygon fills. Paths are contiguous arrays.
#pragma once
#include <cstdint>

namespace qe {

struct path_point {
  int32_t x, y;               // 1/256 pixel, or whole pixels where the caller says so
  int32_t aux = 0;            // carried along; rotated ellipse outlines add their angle
  uint8_t marker_kind = 0;    // handle marker drawn here (255 full, 0 none)
  uint8_t subpath_flags = 0;  // 0x80 last point of a sub-path; 0x04, 0x08 direction marks
  uint8_t flags = 0;          // 0x01 group transform, 0x10 closed path, 0x20 line-end marker
  uint8_t spare = 0;
};

// Sub-path and point flags.
inline constexpr uint8_t kSubpathEnd = 0x80;
inline constexpr uint8_t kPathClosed = 0x10;

}  // namespace qe
