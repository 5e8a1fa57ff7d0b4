// Presses on icon buttons, icon objects and icon lists: each procedure
// follows the pointer until the button is up and answers the event the
// caller posts: the object number, -58 for a Shift press alone on a list,
// 65519 for a drop from a list that is a window, or -1.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

inline constexpr int32_t kIconListHighlight = -58;
inline constexpr int32_t kIconListWindowDrop = 65519;  // -17 in 16 bits
// Handle bits of icon lists.
inline constexpr uint32_t kIconSingle = 0x40, kIconMultiple = 0x80;
inline constexpr uint32_t kIconNoDoubleClick = 0x10000, kIconDragDrop = 0x80000;

// (ox, oy) moves the object's rectangle to screen coordinates.
int32_t IconButtonEventProc(obj_rec* object, int32_t ox, int32_t oy);
// (x, y): the press in screen coordinates. A list taking no pointer input
// answers 0; one without its record -1. The item and a drop's destination
// are left in event_position() and drop_destination().
int32_t IconListEventProc(obj_rec* object, int32_t x, int32_t y);

}  // namespace qe
