// The drawing state of one drawing call of a graphic box: its scale, clip
// and group transform.
#pragma once
#include <cstdint>

#include "library/vectors/vector.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/render/display_rec.h"
#include "server/vector/standin_raster.h"

namespace qe {

// How many screen pixels one raster pixel takes; 1 unless a pixel-zoom view magnifies.
extern int32_t display_scale;

// The doubles the renderer scales by, from the state's zoom pairs.
void set_zoom_factors(figure_style* vs);
// Multiplies n values by the display scale, saturating at the int32 range.
void scale_int_array(int32_t* values, int32_t n);
// The surface clip of a drawing call: a full redraw clips to the named entry
// in name mode, else the whole surface; a name-mode rectangle then replaces it.
void gbox_set_draw_clip(display_rec* d, const gbox_rec* box, int32_t entry, int32_t redraw, int32_t count,
                        int32_t partial, int32_t incremental, int32_t name_mode, const QeRect* rect);
// The origins of a drawing call at surface point (x, y): the picture point at
// the raster's corner, the point's offset from the object's bottom-left corner
// (server y runs upwards), and the point itself for the renderer. Drawing into
// a target bitmap starts at 0 and at the view's corner.
void set_gbox_draw_origin(obj_rec* object, figure_style* vs, int32_t x, int32_t y);
// Hands a group transform to the state, or clears the state's one for null.
void set_gradient_transform(const group_transform* g, figure_style* vs);

}  // namespace qe
