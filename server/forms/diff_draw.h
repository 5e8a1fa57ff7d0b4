// Difference drawing: after a client changed a form on the screen, its open
// window is brought up to date in place, without opening anything.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// Raised while a difference drawing runs; the window procedure reads it.
int32_t& diff_draw_nesting();

// Redraws the topmost window of the current resource that shows tree `tree`
// (-1: the topmost window of the resource) for `task` (-1: the current task).
// The window id for a window drawn through its own buffer, 0 after an
// in-place redraw, -1 when no open window shows the tree or the work record
// cannot be had (nothing drawn then; the error word is untouched for none).
int32_t diff_draw(int32_t tree, int32_t task);
// The same for the window that shows this tree record.
int32_t diff_draw(obj_rec* tree, int32_t task);

}  // namespace qe
