// Small queries the forms code and rendering ask about windows and objects:
// whether a tree is shown, how much of an object on a register page can be
// seen, the window areas computed for their side effects, and the protocol
// line of an object event.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct area_rec;

// The object, or null when it is hidden (attr 0x800) or state flag 40
// suppresses drawing.
const obj_rec* obj_if_shown(const obj_rec* obj);

// How much of the object can be seen inside its window and the pages of the
// registers it lies on, with the later objects of its page over it: 0
// nothing, 2 all of it, 1 one restriction (also when its register is not
// found), 3 several. `out` (screen coordinates) gets the visible part, or
// for one later object over it, the part that object covers.
int32_t clip_to_register_page(obj_rec* tree, obj_rec* obj, QeRect* out);

// calc_window_areas into a temporary record when `areas` is null.
int32_t calc_window_areas_tmp(obj_rec* tree, area_rec* areas);

// Writes the protocol line of an object event while the protocol is on and
// its mask selects object events: the format with the value, then the icon
// id (value 1) or the task, resource, window and object. 1 written, 0 off.
int32_t proto_obj_event(const char* format, const obj_rec* obj, int32_t value);

}  // namespace qe
