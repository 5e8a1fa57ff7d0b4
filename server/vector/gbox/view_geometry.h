// The view arithmetic of a graphic box: zoom pairs, pixel zoom, raster
// size, scaling between picture units and pixels, ratio reduction, and the
// mapping between a named element's value and its position.
#pragma once
#include <cstdint>

#include "server/objects/object.h"
#include "server/vector/gbox/name_table.h"

namespace qe {

// Stored view words.
inline constexpr int kGboxViewType = 0, kGboxWholeRect = 1, kGboxViewRect = 5;
inline constexpr int32_t kViewAnisotrop = 0, kViewIsotrop = 1, kViewFixedPixelSize = 2;
inline constexpr int32_t kViewPixelZoom = 0x100000, kViewPixelZoomBoth = 0x800000, kViewAlignBottom = 0x1000;

bool gbox_pixel_zoom(const gbox_rec* box);
bool gbox_pixel_zoom_strict(const gbox_rec* box);
// The zoom pairs; a zero denominator and pixel zoom give 1/1 on both axes.
void gbox_zoom_pairs(const gbox_rec* box, int32_t* xn, int32_t* xd, int32_t* yn, int32_t* yd);
// Pixels of `units` picture units at a fixed-pixel-size zoom factor (0 counts as 1,
// -n reduces n times); fractions from 0.75 on count as a whole pixel.
int32_t gbox_zoomed_extent(int64_t units, int32_t zoom);
// The pixel size of the box's raster; fractions from 0.75 on count as a whole pixel.
void gbox_raster_size(const obj_rec* object, int32_t* width, int32_t* height);
void gbox_raster_size_of(const gbox_rec* box, int32_t* width, int32_t* height);
// Mode bit 0: the y axis; bit 1: pixels to picture units.
int32_t gbox_scale_coord(const gbox_rec* box, int32_t value, int32_t mode);
// Direction 0: the position from the value; 1: the value from the position.
// 1 when the computed word changed.
int32_t gbox_scroll_pos(gbox_entry_state* s, int32_t direction, int32_t path_points = 0);
// Small terms for a ratio, in place; 1.
int32_t reduce_ratio(int32_t* numerator, int32_t* denominator, int32_t limit);
// The byte size of a 16-bit text with its terminating zero; 0 for null.
int32_t wide_size(const char16_t* text);
// The current position before element `index`: the index of the element that gives it, or -1.
int32_t current_point_of(const vector_element* elements, int32_t index, int32_t* x, int32_t* y);
void swap_rects(int32_t* a, int32_t* b);

}  // namespace qe
