// The paths of the window stack that route pointer input, and the lookups
// of windows under a point.
#pragma once
#include <cstdint>

#include "server/core/window_stack_op.h"

namespace qe {

struct window_rec;
struct obj_rec;

// The paths of window_stack_op (window_stack_op.h): dispatch (modes 0 and
// 2) polls and hands a key or a press on; the window path (1, 5) raises a
// window and goes on as a press on it with a button down; the frame path
// (10, 11, 12) runs frame actions -9, -21 and -10.
// Step 5 for the pointer state just pumped: finds the window of the press,
// applies the modal, pop-up and top-of-task rules and hands the press to
// the window's frame and objects.
PathEnd stack_pointer_path(StackOp& op);
// A contact held in touch mode with no new pointer record waiting: the
// dispatch path then only follows the pointer.
bool touch_pending();
// Step 7: the window keeps a usable active input object.
void stack_focus_maintenance(window_rec& w);

// -1 when no window lies under the screen point (server coordinates), the
// index of the record showing it (from the top down to 1), else 0.
int32_t window_index_at_point(int32_t x, int32_t y);
// 1 when (x, y) lies on the sizing ring of a sizeable window.
int32_t hit_window_frame(const window_rec* w, int32_t x, int32_t y);
// The left and upper edge of the window's client area on the screen, where
// its objects' coordinates start; false when they cannot be computed.
bool window_client_corner(const window_rec& w, int32_t* left, int32_t* top);

}  // namespace qe
