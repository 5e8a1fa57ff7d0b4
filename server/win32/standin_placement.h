// Stand-in until windows that behave keep their placement: a window's normal
// placement is its record's rectangle.
#pragma once
#include <cstdint>

namespace qe {

struct window_rec;
struct QeRect;

// The window's normal placement (bottom-up y); 1.
int32_t get_window_placement(const window_rec& w, QeRect* out);

}  // namespace qe
