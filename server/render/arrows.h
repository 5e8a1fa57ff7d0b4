// The filled 3D arrow triangles that stand in for arrow icons, scroll-bar and
// slider arrows.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

// Arrow kinds: 6 left, 7 right (drawn column by column), 8 up, 9 down (row by row).
inline constexpr int32_t kArrowLeft = 6;
inline constexpr int32_t kArrowRight = 7;
inline constexpr int32_t kArrowUp = 8;
inline constexpr int32_t kArrowDown = 9;
// Half arrows: one long edge stays straight (the lower or left one for 0x2000,
// the upper or right one for 0x4000).
inline constexpr int32_t kHalfArrowLow = 0x2000;
inline constexpr int32_t kHalfArrowHigh = 0x4000;
// End flags: bit 0 leaves the arrow's base without its edge colour, bit 1 the
// inside unfilled.
inline constexpr int32_t kArrowOpenBase = 0x1;
inline constexpr int32_t kArrowHollow = 0x2;
// Marks the two end pixels of every line with the last 3D frame's edge colours.
inline constexpr int kFlagArrowEndPixels = 102;

// The arrow over the rectangle (relative to the drawing origin). A negative frame
// width and `pressed` each swap the light and dark edges; a colour with bit 31 set
// first fills the rectangle with the current background colour.
void draw_arrow_symbol(const QeRect& r, int32_t frame_width, int32_t kind, int32_t colour, int32_t pressed,
                       int32_t frame_style, int32_t end_flags);

// The edge colours the last 3D frame drew its outer ring with.
void note_frame_edges(int32_t light, int32_t dark);

}  // namespace qe
