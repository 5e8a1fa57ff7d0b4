// The view a graphic box computes for itself over its linked picture.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/objects/object.h"

namespace qe {

// The view over a picture's bounding box for a work area of area_w x area_h
// pixels by view type: the box itself (anisotropic), the box widened to the
// area's aspect (isotropic with bit 0x800 or 0x8000), else the area's size
// placed over the box by the alignment bits. False for a kind that sets no
// view this way (pixel zoom).
bool auto_view_rect(int32_t type, const QeRect& bounds, int32_t area_w, int32_t area_h, QeRect* view);
// Whether a box fits its view to its linked picture: object flag 0x800, or
// 0x80 while no scroll bar is shown (scroll-bar word bits 0x100, 0x800).
bool gbox_fits_picture(const obj_rec* object);
// Sets the computed view of a box that fits its linked picture (object flag
// 0x800, or 0x80 without scroll bars, and a view type with alignment bits).
void gbox_auto_view(obj_rec* object, gbox_rec* box, int32_t area_w, int32_t area_h);

}  // namespace qe
