// Memory lists of objects with their screen rectangles: every visible object
// of a tree (mode 13) and the objects of a register page (mode 14).
#pragma once
#include <cstddef>
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// The object's rectangle on the screen: window-relative objects are placed
// from their window's top edge, as calc_obj_work_area places them.
QeRect obj_screen_rect(const obj_rec* object);

// Records of mode 13 (source a tree, or -1 for all) or 14 (sub: register
// number, page in bits 16..23, 0xFF its current page) from index `start`; a -1
// word behind them when the walk reached its end. The count in the low half,
// the next index in the high half, or -1.
int32_t write_screen_records(int32_t mode, int32_t source, int32_t sub, int32_t start, uint8_t* out, size_t room);

}  // namespace qe
