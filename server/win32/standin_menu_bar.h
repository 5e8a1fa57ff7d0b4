// Stand-in until the menu bars of menu objects come: the menu object under
// a point of a window's menu bar.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct window_rec;

// The menu object (types 15, 16) under the server point; null none.
obj_rec* menu_bar_object_at(const window_rec* window, int32_t x, int32_t y);

}  // namespace qe
