// The sixteen rectangles of a window or framed object: what the window-area
// arithmetic computes and what frames, hit tests, scrolling and layout read.
// Also the 256-byte answer of command 111, so the layout is kept to the byte.
#pragma once
#include <cstdint>
#include <cstring>

#include "server/objects/lookup.h"

namespace qe {

// Rectangles are {x, y, width, height} in window coordinates (y grows
// upwards); every word is -1 until computed, so an absent part reads -1.
struct area_rec {
  QeRect rect[16];
};
static_assert(sizeof(area_rec) == 256);

enum AreaIndex : int {
  kAreaOuter = 0,      // with the window's drop shadow
  kAreaObject = 1,     // the object's own rectangle (outer frame)
  kAreaInner = 2,      // inner edge of the sizing border
  kAreaCaption = 3,
  kAreaMenu = 4,
  kAreaClient = 5,
  kAreaClose = 6,      // system icon or close button
  kAreaMinimise = 7,
  kAreaMaximise = 8,
  kAreaSizeBox = 9,    // shown during a keyboard resize
  kAreaUp = 10,
  kAreaDown = 11,
  kAreaLeft = 12,
  kAreaRight = 13,
  kAreaVTrack = 14,
  kAreaHTrack = 15,
};

// A part that was computed and is not empty.
inline bool area_present(const QeRect& r) { return r.w > 0 && r.h > 0; }

// Every word -1.
inline void clear_area_rec(area_rec* areas) { std::memset(areas, 0xff, sizeof *areas); }

}  // namespace qe
