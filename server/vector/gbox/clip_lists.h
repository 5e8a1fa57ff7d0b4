// The clip list of one drawing pass over a graphic box: which elements it
// must draw again.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/render/display_rec.h"

namespace qe {

struct figure_style;

// Sets the style's clip list from {x, y, w, h} rectangles moved by (dx, dy), with their union as bounds.
void set_render_clip_rects(figure_style* vs, const QeRect* rects, int32_t n, int32_t dx, int32_t dy);
// Whether the element's recorded box touches the clip list; unrecorded boxes always do.
bool element_in_clip(const figure_style* vs, const gbox_rec* box, int32_t index);
// Clamps the clip bounds to the surface's clip (else its size) and to a single clip rectangle.
void clip_render_bounds(const display_rec* surface, figure_style* vs);

// Adds corner rectangles (x0, y0, x1, y1) to the box's refresh list.
void gbox_add_refresh_rects(gbox_rec* box, const int32_t* const* rects, int32_t n);
// Adds the rectangles of one named element to the box's refresh list.
void gbox_add_entry_rects(gbox_rec* box, int32_t entry);

}  // namespace qe
