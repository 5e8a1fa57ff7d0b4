// A press on a graphic box: its scroll bars, clicks on the box and the
// operation of its named elements.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct gbox_rec;

// Tool words of the box as clients set them: the edit mode per button
// (left, middle, right; 0 or -1 none).
inline constexpr int kGboxEditModes = 14;

// The edit mode of the held button: middle before right before left; -1 counts as 0.
int32_t gbox_pressed_edit_mode(const gbox_rec* box, uint32_t buttons);

// The press at (x, y) (screen) on graphic box `object` whose window origin is
// (ox, oy): the object's number for a click, -1, or an event code.
int32_t gbox_event_proc(obj_rec* object, int32_t x, int32_t y, int32_t ox, int32_t oy);

}  // namespace qe
