// Stand-ins of the window geometry that later work brings: the division of a
// window rectangle into its parts and the flat-style test.
#pragma once
#include <cstdint>

#include "server/objects/area_rec.h"

namespace qe {

// Fills `out` with the parts of the rectangle that `parts` asks for, by the
// style's border and caption; absent parts stay -1. Object flags: -1 none;
// bit 0x800 only arrows and sliders; bit 0x1000 a frame drawn into the window's
// own buffer; 1 the rectangle given is the wanted client area. 0, or -1 for a
// null record or a style number of 10 or more.
int32_t calculate_window(int32_t x, int32_t y, int32_t width, int32_t height, int32_t parts, int32_t style,
                         area_rec* out, int32_t object_flags, int32_t centre);

// Whether a style (4 counts as 0) is drawn flat.
bool style_flat_flags(int32_t style);

}  // namespace qe
