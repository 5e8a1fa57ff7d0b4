// The mark frame of edit mode: a dotted rectangle round a marked object with
// eight round handles, a line with a handle at each end.
#pragma once

namespace qe {

struct obj_rec;

// Draws the mark frame of a marked object (relative to the drawing origin).
// Deep displays showing marks as a tint get none.
void draw_mark_frame(obj_rec* obj);

}  // namespace qe
