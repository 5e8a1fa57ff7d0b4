// The screen side of a graphic box's drawing call: the themed frame and the
// ring around the picture, and the copy of the raster cache to the window.
#pragma once
#include <cstdint>

#include "server/objects/area_rec.h"
#include "server/objects/object.h"

namespace qe {

// Where a box's picture goes on the screen and what it holds.
struct gbox_screen {
  area_rec areas;   // of the object, screen coordinates
  QeRect picture;   // the visible part of the picture
  int32_t depth;    // of the raster cache
  bool transparent;
};

// The work area and visible picture of a box whose window is open; false
// when it has none or the area is empty.
bool gbox_screen_of(obj_rec* object, gbox_screen* s);
// The themed frame in draw part `part` (4 or 5), then the ring between the
// work area and the picture in `colour` unless the box is transparent.
void gbox_draw_frame(obj_rec* object, gbox_screen& s, int32_t colour, int32_t part);
// Copies the raster cache over every visible piece of the picture;
// a transparent box is blended.
void gbox_show_raster(const gbox_rec* box, const gbox_screen& s);

}  // namespace qe
