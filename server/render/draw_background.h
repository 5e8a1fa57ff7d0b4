// Painting what lies behind an object, and redrawing a window rectangle
// off-screen in one step.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct window_rec;

// DrawBackground mode bits: 0x4000 paints even where the guards say no,
// 0x8000 takes the current shadow display's rectangle when it equals the
// object's. The low bits choose what: 4 the whole area below the object,
// others only its four rounded corners (6: squares of at least 8).
inline constexpr int32_t kBackgroundForced = 0x4000;
inline constexpr int32_t kBackgroundShadowRect = 0x8000;
inline constexpr int32_t kBackgroundArea = 4;
inline constexpr int32_t kBackgroundCorners8 = 6;

// Paints what lies behind the object's rectangle (the window's background
// and the objects below and above it that meet it), never the object itself
// nor the object being redrawn. 1 when something was painted, else 0.
int32_t DrawBackground(obj_rec* obj, int32_t mode);

// Redraws the rectangle (screen coordinates) of a window off-screen and
// shows it in one copy; nothing for an empty rectangle.
void redraw_area_shadowed(const window_rec* w, const QeRect& r);

// True for objects other than windows that let what lies below show through:
// transparent ones and ones drawn in window mode.
bool needs_underlay(const obj_rec* obj);

// The corner radius of the object's frame: the width of rounded frames
// (kinds 4 and 14), else 0.
int32_t object_corner_radius(obj_rec* obj);

}  // namespace qe
