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

// Repaints what lies below the object inside the area {x, y, w, h} (screen
// coordinates): the window's background when nothing opaque below covers the
// area, then the objects below of the same owner that meet it, lowest first,
// each cut to the area. `refresh_rect` (may be null) becomes the current
// refresh rectangle meanwhile. Not nested beyond one register page. Returns
// the drawing origin's y as it was.
int32_t redraw_below(const QeRect* refresh_rect, int32_t x, obj_rec* obj, int32_t y, int32_t w, int32_t h);

// Draws what lies below the object in the screen rectangle: redraw_below
// without a refresh rectangle.
void redraw_area_below(obj_rec* o, const QeRect& area);

// Redraws a changed object over the union of `old_rect` (object coordinates;
// null or without height: the object's own rectangle) and its rectangle now,
// off-screen in one pass and shown in one copy. obj_draw's result.
int32_t redraw_changed_object(obj_rec* obj, const QeRect* old_rect);

// Redraws a graphic box after its contents changed (the `count` changed
// element indices, drawn over its cache, or with none the whole box), then
// the objects above it; 0 for a box kept from automatic refreshes, not
// shown, or being refreshed already.
int32_t refresh_gbox(obj_rec* box, const int32_t* elements, int32_t count, int32_t view);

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
