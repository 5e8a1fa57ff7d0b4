// A window's normal placement, as clients ask for it.
#pragma once
#include <cstdint>

namespace qe {

struct window_rec;
struct QeRect;

// The window's normal rectangle in server coordinates (y from the bottom):
// -19 when the window is minimised, -9 when maximised, else -29 (the events
// MINIMIZED, MAXIMIZED and NORMALIZED). A window the display does not know
// gives its record's rectangle and -29.
int32_t get_window_placement(const window_rec& w, QeRect* out);

}  // namespace qe
