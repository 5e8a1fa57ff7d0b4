// Shadows and glows of figures: the figure drawn again in one colour, moved, or
// rendered as a coverage raster, blurred and blended onto the surface. The blurred
// raster is kept per element and slot, so a figure that only moves is not blurred again.
#pragma once
#include <cstdint>

#include "server/vector/figure_render.h"

namespace qe {

// Effect kinds: a shadow outside the figure, a shadow inside it, a lit and shaded
// face inside it (two colours), a glow in the figure's own colour.
inline constexpr int32_t kEffectShadow = 1, kEffectInnerShadow = 2, kEffectFace = 3, kEffectGlow = 4;

// The offset (1/256 pixel) of the effect whose raster is being drawn; the renderer
// moves the raster's rectangle by it before testing it against the clip.
extern int32_t effect_offset[2];
// Rasters blurred since the server started (for tests and benches).
extern int64_t figure_effect_blurs;

// Draws effect slot `slot` (1 or 2) of the figure. The style comes back as it was
// but for the slot's raster fields and the stretched copy of its picture.
void draw_figure_effect(display_rec* d, const path_point* points, int32_t count, int32_t kind,
                        figure_style* style, int slot);

// Frees an effect raster the renderer made (pixels, row table and record).
void free_effect_raster(display_rec* raster);

}  // namespace qe
