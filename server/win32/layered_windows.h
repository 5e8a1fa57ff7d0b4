// Windows with a surface of their own shown as per-pixel alpha windows: the
// surface, premultiplied, handed to the display for the whole window or a
// changed area.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/display.h"
#include "server/objects/lookup.h"

namespace qe {

struct window_rec;

// Shows the record's surface: `area` (server coordinates, cut to the window)
// or, when null, the whole surface. Mode 1 ends a running buffer drawing of
// the record, any other mode lets it run on. 1 when shown, 0 when there was
// nothing to do (no surface, or inside the record's own flush), -1 when the
// display refused.
int32_t flush_shadow_display(window_rec* w, const QeRect* area, int32_t mode);
int32_t flush_shadow_display_area(window_rec* w, const QeRect* area);

// Premultiplies `count` 32-bit pixels (B, G, R, A) through the blend table:
// alpha 0 gives 0, alpha 255 the pixel as it is.
void premultiply_row(const uint8_t* source, uint8_t* dest, size_t count);

// Blur behind translucent windows: the compositor's business here, so 0.
int32_t dwm_blur_window(platform::WindowId window, int32_t enable);

// What the flushes handed to the display: the count of updates and the last
// dirty rectangle (top-down surface coordinates).
struct LayeredFlushes {
  int32_t updates = 0;
  platform::Rect last_dirty;
};
LayeredFlushes& layered_flushes();

// Drops what was noted of a closed window: ids are not kept for ever.
void forget_layered_window(platform::WindowId window);

// Shows a window's 32-bit content as a whole (straight alpha).
void layered_update(platform::WindowId window, const platform::Surface& content);

}  // namespace qe
