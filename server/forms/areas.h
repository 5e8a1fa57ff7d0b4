// The areas of a window or framed object: its sixteen rectangles computed from
// its object record, and the test for button-like object types.
#pragma once
#include <cstdint>

#include "server/objects/area_rec.h"

namespace qe {

struct obj_rec;

// Fills the record for the object; every word is -1 before the computation.
// The object's design byte is left as it was. 0, or -1 for a bad object or a
// null record (nothing written).
int32_t calc_window_areas(obj_rec* obj, area_rec* areas);

// Buttons, switches, icon buttons and the standard boxes (a type below 32).
bool is_button_type(const obj_rec* obj);

}  // namespace qe
