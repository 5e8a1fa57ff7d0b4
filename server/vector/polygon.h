// Filled polygons of software surfaces with anti-aliased edges, even-odd or non-zero, into
// any depth; 8-bit surfaces receive the coverage itself (coverage masks).
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/vector/path_point.h"

namespace qe {

inline constexpr uint32_t kFillSubPixel = 0x100;  // coordinates in 1/256 pixel
inline constexpr uint32_t kFillNonZero = 0x200;   // non-zero winding (else even-odd)

// Fills the outlines (bit 0x80 of a point's sub-path flags ends a sub-path) once into each
// clip rectangle, or into the display's clip when none are given.
void fill_polygon(display_rec* d, path_point* points, int32_t count, uint32_t colour, uint32_t flags,
                  const QeRect* clips, int32_t clip_count);

}  // namespace qe
