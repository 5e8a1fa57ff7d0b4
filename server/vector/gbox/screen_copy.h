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
  int32_t zoom_x = 1, zoom_y = 1;  // screen pixels a raster pixel takes (pixel zoom)
  int32_t skip_x = 0;              // magnified columns left of the work area (right-aligned zoom)
};

// The work area and visible picture of a box whose window is open; false
// when it has none or the area is empty.
bool gbox_screen_of(obj_rec* object, gbox_screen* s);
// Places a picture smaller than the work area by the view type's alignment
// bits (0x400 right, 0x100 left, else centred; 0x1000 top, 0x4000 bottom,
// else centred; y grows upwards); not along x with 0x800, nor y with 0x8000.
// A type without any of the bits 8 to 15 leaves the picture where it is.
void gbox_align_picture(int32_t type, const QeRect& work, QeRect* picture);
// The themed frame in draw part `part` (4 or 5), then the ring between the
// work area and the picture in `colour` unless the box is transparent.
void gbox_draw_frame(obj_rec* object, gbox_screen& s, int32_t colour, int32_t part);
// Copies the raster cache over every visible piece of the picture,
// magnified in pixel zoom; a transparent box is blended.
void gbox_show_raster(const gbox_rec* box, const gbox_screen& s);

}  // namespace qe
