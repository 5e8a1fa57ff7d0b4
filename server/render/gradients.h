// Two-colour gradients: the ramp of the current gradient record and the settings
// that shape it. Box fills, frames and the software renderer draw from the ramp.
#pragma once
#include <cstdint>

#include "server/render/gradient_record.h"

namespace qe {

struct Object;

// State flags that select the gradient of the next fill.
inline constexpr int kFlagGradientAlongX = 97;  // the ramp runs along x instead of y
inline constexpr int kFlagGradientShape4 = 119;
inline constexpr int kFlagGradientShape2 = 120;
inline constexpr int kFlagGradientShape3 = 121;
inline constexpr int kFlagGradientEdges = 176;  // frames take their edges from the ramp
inline constexpr int kFlagGradientSwap = 211;

// Bits of the gradient_fill flags besides the shape in the low nibble.
inline constexpr int32_t kGradientSwap = 0x10;
inline constexpr int32_t kGradientShapeMask = 0x0F;

// Leading ramp entries lightened as a highlight (0 none).
extern int32_t gradient_highlight;
// Non-zero: every gradient runs from its second colour to its first.
extern int32_t gradient_reverse;
// The gradient of vector figures: flags as gradient_fill takes them (a figure is filled
// from the ramp while one of the six low bits is set) and the colour it runs to.
extern int32_t gradient_flags;
extern int32_t gradient_second_colour;

// Prepares the current gradient record for a box: a ramp of w entries (flags 0x20 or
// state flag 97) or h entries, shape 1..4 from the flags' low nibble, 0x10 swaps the
// colours. `alpha` is the opacity byte of every entry, -1 for draw_alpha. Returns h,
// 0 when nothing was prepared.
int32_t gradient_fill(int32_t from, int32_t to, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags,
                      int32_t alpha = -1);
// Frees a record and its arrays; the current gradient becomes null when it was that one.
void free_gradient(gradient_record* g);

// The flags a box fill asks gradient_fill for under the current state flags:
// shape 4, 2, 3 or 1, plus 0x20 under state flag 97.
int32_t gradient_state_shape();
// Clears the four gradient state flags.
void reset_gradient_attributes();
// Sets the gradient state flags from the object's gradient byte (byte 3 of ext_data)
// and adjusts the two colours; returns that byte (0 leaves everything as it was).
int32_t apply_gradient_attributes(const Object* obj, int32_t* colour1, int32_t* colour2);

// Bits per pixel of what drawing goes to: the current display, else the screen.
int32_t drawing_depth();

}  // namespace qe
