// Raising a window together with the other windows of its task, and
// maximising or restoring a window record in place.
#pragma once
#include <cstdint>

namespace qe {

struct window_rec;

// Brings the window at stack index `index` and its task's windows to the top
// (below the lowest modal window while the task shows none) and gives it the
// focus. 1 raised, 0 refused or nothing to do.
int32_t raise_window_rec(int32_t index);
// Mode 1 maximises the record's window, mode 0 restores a maximised one; the
// window is laid out and drawn again. 0.
int32_t maximize_window_rec(window_rec* w, int32_t mode);

}  // namespace qe
