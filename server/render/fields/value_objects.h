// Value boxes (types 7, 8), combo boxes and spin controls: the value text in
// its box, the drop-down or spin symbols and the scroll bar of the list
// styles; the focus look of a window's active input object.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// The event procedures' value-box state: 0 normal, 1 and 2 while a value
// box is being worked.
int32_t& value_box_state();

// The value part of the object; colour -1 its own; active 1 drawn as the
// active input object, 2 only the value part after the edit field drew its
// text. Answers 0.
int32_t draw_value_object(obj_rec* obj, int32_t colour, int32_t active);

// The text of a value object in its box with the frame entry: the flat look
// (look flag 0x2 with a width of 0) draws thin rectangles inward instead.
void draw_value_text_box(obj_rec* obj, const QeRect& r, const frame_style& entry, int32_t colour,
                         const char16_t* text, int32_t alignment, uint32_t handle, int32_t look);

// Redraws the window's active input object after a focus change; the object
// counts as the one being activated for the call.
void draw_active_input(obj_rec* obj, int32_t active);

}  // namespace qe
