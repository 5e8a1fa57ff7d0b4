// The grid dialog of the window editor.
#pragma once
#include <cstdint>

namespace qe::treeed {

// The grid an entered text asks for: 1..100, 1 when not a positive number.
int32_t grid_from_text(const char16_t* text);
// Takes a new grid: the window keeps it and, unless `event` is -22 (the
// marked objects only), fits its size to it; the objects are snapped.
void apply_grid(int tree, int32_t grid, int event);
// Asks for the grid and applies it on OK.
void grid_dialog(int tree, int event);

}  // namespace qe::treeed
