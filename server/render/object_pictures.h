// Pictures of single objects: one object of a window drawn alone at the
// origin of a shadow display of its own size, as the web display sends it.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct window_rec;
struct shadow_display_entry;

// Draws object `object` of the window's tree alone into a new shadow display
// of its outer size (drawing goes on into it until the caller ends it with
// DestroyShadowDisplay) and gives the object's rectangle in *out. The window,
// its tree and the drawing state are as before afterwards. Null for a missing
// object or when the display cannot be had.
shadow_display_entry* render_object_offscreen(window_rec* w, int32_t object, QeRect* out);

}  // namespace qe
