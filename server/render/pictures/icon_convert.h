// Icon pixels with their transparency mask converted to 8, 24 or 32 bits:
// zoom, background, alternative colours, the disabled stipple, the shading
// gradient, and the opaque box of an icon image.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr int kFlagSmoothIcons = 6;
inline constexpr int kFlagNoRemembering = 56;
inline constexpr int kFlagAlternativeColors = 73;
inline constexpr int kFlagDoubleGradient = 196;
inline constexpr int kFlagGradient = 207;
inline constexpr int32_t kStippleColor = 14;

// Non-zero: every other pixel, as a chequerboard, takes kStippleColor.
extern int32_t icon_stipple;
// The fixed colours icon colours take while state flag 73 is set.
extern const uint8_t kAlternativeColors[16];

// `pixels` rows are padded to 4 bytes; `mask` rows take (width + 7) / 8 bytes,
// bit k of a byte set when pixel k of its group of 8 is transparent. Zoom n
// multiplies an extent, -n divides it; 0 and -1 keep it. Returns `out`, or a
// new block (at least 1,024 bytes) when none was given; null when nothing
// could be made.
uint8_t* convert_pixels(int32_t width, int32_t height, int32_t zoom_x, int32_t zoom_y, int32_t background,
                        const uint8_t* pixels, const uint8_t* mask, int32_t source_depth, int32_t target_depth,
                        uint8_t* out);

// A new 32-bit BMP image (pixel offset 56) of 4-bit pixels under the mask;
// transparent pixels take the background (a palette index below 256), or
// are cleared for any other colour.
uint8_t* icon_bitmap32(const uint8_t* mask, const uint8_t* pixels, int32_t width, int32_t height,
                       int32_t background);

// Blue, green, red and alpha of palette index `index` at (row, column) of an
// icon, shaded while the gradient is on.
void icon_pixel_rgba(int32_t index, int32_t row, int32_t column, uint8_t* out);

// The first opaque column and row of a 766-byte icon image and the extent of
// its opaque area; returns the height (-31 for an icon without opaque pixels).
int32_t icon_mask_bounds(const uint8_t* icon, int32_t* x, int32_t* y, int32_t* width, int32_t* height);

// Forgets the remembered smooth conversion.
void forget_icon_conversion();

}  // namespace qe
