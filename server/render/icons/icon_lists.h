// Drawing icon lists: the whole list with its frame, scroll bars and free
// background, single items in their state, and the current item's redraw.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// Whole-list modes of draw_icon_list; a first item of 0 or more draws `count`
// items from there.
inline constexpr int32_t kIconDrawAll = -1, kIconDrawLaidOut = -2, kIconDrawSelected = -3;
// Item states.
inline constexpr int32_t kIconItemNormal = 0, kIconItemSelected = 1, kIconItemCurrent = 2;
// The design's selection colours of a list with the keyboard focus.
inline constexpr int32_t kIconFocusHot = 75, kIconFocusSelected = 76;
// Cleared while the frame is drawn.
inline constexpr int kFlagIconFrame = 107;

// Draws the list (mode or first item, see above) inside `clip` (window
// coordinates, null: the work area); `window` is unused, the object's own
// window is drawn into. The number of items drawn.
int32_t draw_icon_list(obj_rec* object, obj_rec* window, const QeRect* clip, int32_t mode, int32_t count);
// One item in a state; colour -1 is the list's background. Nothing for
// objects other than icon lists or items beyond the count.
void draw_icon_list_item(obj_rec* object, int32_t item, int32_t colour, int32_t state);
// Makes the current item valid, selects and redraws it; with `keep` only
// while the list has the keyboard focus. 1 when something was drawn.
int32_t icon_list_scroll_current(obj_rec* object, int32_t keep);

}  // namespace qe
