// New objects placed on the canvas: their default and minimum sizes and the
// contents a fresh object of each type starts with.
#pragma once
#include <cstdint>

#include "library/events/events.h"
#include "library/objects/object_desc.h"

namespace qe::treeed {

struct Box {
  int32_t x, y, width, height;  // y is the lower edge, y + height the upper
};

// A click (no drag) at (x, y) places an object of this size; the window's
// width and height bound the start values. on_object: the click hit an object.
Box default_size(int type, int options, int32_t x, int32_t y, int32_t window_width, int32_t window_height,
                 int32_t grid, bool on_object);

// Raises width and height to the type's minimum; a raised height keeps the
// upper edge.
void apply_minimum_size(int type, Box& box, int32_t grid);

// Places the object the designer asked for on the rectangle of the event
// (object -20); true when one was inserted.
bool place_new_object(Qe_event& ev);

}  // namespace qe::treeed
