// Painting on bitmap and icon objects with the pointer: pencil, lines,
// rectangles, ellipses and flood fill, and the pixel readout while hovering.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

inline constexpr int kFlagEditClick = 199;      // a press without a tool is under way
inline constexpr int kFlagEditAbort = 162, kFlagEditAbortWindow = 163;

// One press (a button held) or one hover (none held) at window position
// (x, y) on a bitmap or icon object whose window origin is (ox, oy). The
// object number for a double click without a tool, for an erase, or for a
// finished edit on an object with QE_SIGNAL; else -1.
int32_t BitmapEditEventProc(obj_rec* object, int32_t x, int32_t y, int32_t ox, int32_t oy);

}  // namespace qe
