// Redraws after a change: the objects above a changed area, register page
// offsets, and the in-place edit copy of combo boxes and spin controls.
#pragma once
#include <cstdint>
#include <memory>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// The later objects of the tree with the same owner, not hidden, whose
// rectangles overlap the object's: with draw 1 each is drawn (within `limit`
// when given) and counted; with draw 0 the first one ends the count.
int32_t refresh_objs_above(const QeRect* limit, obj_rec* obj, int32_t draw);

// Moves the pages of a register by -dx horizontally and +dy vertically,
// registers on them passing the shift on to their own pages.
void shift_register_pages(obj_rec* reg, int32_t dx, int32_t dy);
// New page offsets of a register (h_pos, v_pos), -1 keeping one, at least 0.
void set_register_offset(obj_rec* reg, int32_t x, int32_t y);

// A combo box or spin control not yet in edit mode: a copy of the record as
// it was; the object is marked in edit mode (attr bit 5) and takes frame
// number 12. None for other objects.
std::unique_ptr<obj_rec> clone_edit_object(obj_rec* obj);

}  // namespace qe
