// The copy of a window or of its marked objects that follows the pointer
// while it is dragged: a window of the temporary resource "temp_move" that
// takes no input, made and closed around the drag.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// The object whose copy is being dragged; null none.
extern obj_rec* transparent_copy_object;

// Makes the copy window over `rect` (server coordinates; negative sizes are
// put in order): the object and the marked objects of its tree, or without
// an object an empty window; a drag image present adds its picture, label
// and count. *rsc_place (may be null) gets the temporary
// resource. `limit` (may be null) bounds a live resize of the copy. Without
// `no_redraw_flag` state flag 198 is set. The copy's window id, or -1.
int32_t CreateTransparentCopy(obj_rec* object, int32_t* rsc_place, const QeRect& rect, const QeRect* limit,
                              int32_t no_redraw_flag, obj_rec* second);
// The rectangle a live resize of the copy stays inside; null none.
const QeRect* transparent_copy_limit(int32_t copy_window);
// Closes the copy, frees its resource, gives the source window its input
// back and puts the source tree's saved marks back.
void end_temp_move(int32_t copy_window);

}  // namespace qe
