// The mark frame of edit mode: a dotted rectangle round a marked object with
// eight round handles, a line with a handle at each end; and moving the mark
// to one object.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct window_rec;

// Draws the mark frame of a marked object (relative to the drawing origin).
// Deep displays showing marks as a tint get none.
void draw_mark_frame(obj_rec* obj);

// Moves the window's marks to `obj` (null: none stays). Below 10 marks each
// changed area is repainted at once; otherwise, and for a window drawn
// through its own buffer, the window is redrawn once at the end. The number
// of objects whose mark changed.
int32_t mark_single_object(window_rec* w, obj_rec* obj);

}  // namespace qe
