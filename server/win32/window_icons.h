// Window icons: a task's icon image (766-byte icon, PNG or ICO) made into an
// icon and put on the task's windows, and icon images drawn on the current
// drawing target.
#pragma once
#include <cstddef>
#include <cstdint>

#include "server/win32/class_icons.h"

namespace qe {

// Hot-spot x that asks make_icon_from_image for an icon, not a cursor.
inline constexpr int32_t kIconHotSpot = 1000;
inline constexpr size_t kClassIconWindowsLooked = 50;

// 32 x 32 4-bit pixels (rows bottom-up, high nibble first) under a mask (set
// bit = transparent, lowest bit first) through the icon colour map. With hot
// spot x kIconHotSpot an icon handle, else a cursor id with that hot spot;
// 0 when nothing could be made. `depth` 24 means the display's.
uint32_t make_icon_from_image(const uint8_t* pixels, const uint8_t* mask, int32_t depth, int32_t hot_x,
                              int32_t hot_y);

// An icon from a 766-byte icon image with its mask, or from a PNG or ICO
// image of `size` bytes; 0 for any other image or a failure (reported).
IconHandle make_icon_handle(const uint8_t* image, size_t size, const uint8_t* mask, int32_t depth);

// An icon of the task's icon image (a 766-byte icon, PNG or ICO); 0 when the
// task has none or it cannot be made.
IconHandle task_icon_handle(int32_t task);

// The task's icon image becomes the class icon of its first window: -1 when
// the task has no icon image, else 0.
int32_t set_task_window_icon(int32_t task);

// Draws an icon image's 4-bit pixels under their mask with the lower left
// corner at (x, y); 1 when drawn, 0 without a drawing target.
int32_t draw_icon_image(int32_t x, int32_t y, const uint8_t* pixels, const uint8_t* mask);

}  // namespace qe
