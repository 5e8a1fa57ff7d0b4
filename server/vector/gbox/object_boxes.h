// Vector objects drawn through a graphic-box record of their own: the built-in
// switch figures and vector pictures. The record keeps the object, its view and
// the renderer's caches between drawings.
#pragma once
#include <cstdint>

#include "library/vectors/vector.h"
#include "server/objects/object.h"
#include "server/render/display_rec.h"

namespace qe {

// A record holding the vector object read from `data`; false for data the reader refuses
// (the record is then empty).
bool object_box_load(gbox_rec* box, const void* data, long size);
// Frees the record's object, raster and caches and clears it.
void object_box_free(gbox_rec* box);
// The object's extent (x, y, width, height) in its own units; false for an empty one.
bool object_box_extent(const vector_object* vo, int32_t extent[4]);

// Draws the vector object of `box` whole onto the top-down surface `d` through `object`, a
// graphic box of the surface's size whose record `box` is for the call; the object's extent
// is both the picture and the view of a view of `view_type`. False when nothing was drawn.
bool draw_box_onto(obj_rec* object, gbox_rec* box, int32_t view_type, display_rec* d);
// Draws `vo` whole onto the top-down surface `d`, its picture (x, y, w, h of `extent`, in its
// units) stretched over the whole surface; cleared to nothing first. False when nothing could
// be drawn (no object, empty extent or surface).
bool draw_object_onto(vector_object* vo, const int32_t extent[4], display_rec* d);

}  // namespace qe
