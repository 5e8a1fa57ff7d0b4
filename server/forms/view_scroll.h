// Scrolling a view: text lists, graphic boxes, icon lists, bitmaps,
// registers and windows moved to new positions, and the key and frame
// interaction of scrolled image views, registers and icon lists.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct area_rec;

inline constexpr int32_t kScrollEvent = -91;
inline constexpr int32_t kToggleButtonEvent = -38, kActivateButtonEvent = -39;
inline constexpr int32_t kKeyEvent = -26, kFocusChangedEvent = -46;

// Moves the object's view to the new positions (negative counts as 0, beyond
// the range stops at the range): small moves redraw what they uncover, larger
// ones regenerate the window; linked views follow. 1 when a register's
// position changed, else 0 (also for the object being scrolled meanwhile).
int32_t ScrollWindow(int32_t mode, area_rec* areas, obj_rec* object, int32_t v_pos, int32_t h_pos);
// The keys and frame presses of a scrolled view, at the pointer (*x, *y). The
// frame's code, -38 for space, -39 for Return, or -1. An icon list takes
// only arrow keys, which move its current item (the direction's code).
int32_t scroll_view_event(int32_t* x, int32_t* y, obj_rec* object, area_rec* areas);
// scroll_view_event at the pointer; -1.
int32_t scroll_view_pointer(obj_rec* object);

// How the last scroll that moved a shown view redrew it: 0 not at all, 1 the
// uncovered parts, 2 the window regenerated, 3 the object drawn whole.
int32_t last_scroll_redraw();

}  // namespace qe
