// Stand-ins of the display layer that later issues bring.
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace qe {

// Makes the window's record current, so drawing goes into its canvas with
// the current pen, brush and font: 1, 0 when it already is, -1 for no live
// window or the hidden server window (null).
int32_t select_window_dc(platform::WindowId window);

// The windows of a task in stack order, at most `max` into `out`; the count.
// No window knows its task yet: none.
int32_t get_task_windows(int32_t task, platform::WindowId* out, int32_t max);

}  // namespace qe
