// A form drawing leaves the client background out where a text object or a
// text button will fill its own rectangle opaquely anyway: on a full form that is most of the window. The skipped part stays owed until the object's box is drawn; a box
// that does not fill it whole (or no drawing at all) gets the background
// first, so the picture is the same as with the whole background filled.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

struct obj_rec;

namespace qe {

// Chooses the objects of `head` whose background may be left out; `client`
// is the window's client rectangle in screen coordinates. Nothing is chosen
// when the tree has objects on others, marks or overlaps.
void plan_background_holes(obj_rec* head, const QeRect& client);
// Fills the client background `area` of `head` in `colour`, less the planned
// holes (which become owed). False when nothing is planned for `head`: the
// caller fills the usual way.
bool fill_background_around_holes(const obj_rec* head, const QeRect& area, int32_t colour);
// Ends the background's drawing: later fills of it fill everything.
void close_background_fill();

// Before and after object o is drawn: its hole waits for its box, and what the
// box did not settle is filled after.
void arm_background_hole(const obj_rec* o);
void settle_background_hole();
// A text box about to be drawn at device rectangle `box`: true when it fills
// the armed hole whole and opaquely before anything else; otherwise the hole
// is filled here first.
void text_box_meets_hole(const QeRect& box, bool fills_opaquely);
// True when a rectangle's outline drawn now covers exactly its edge pixels:
// a solid pen one pixel wide, drawn on the window.
bool outlines_cover_edges();
// Fills every hole still owed and forgets the plan.
void pay_background_holes();

}  // namespace qe
