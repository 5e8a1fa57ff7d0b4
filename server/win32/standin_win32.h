// Stand-ins of the display layer that later issues bring.
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace qe {

// Makes the window's record current, so drawing goes into its canvas with
// the current pen, brush and font: 1, 0 when it already is, -1 for no live
// window or the hidden server window (null).
int32_t select_window_dc(platform::WindowId window);

}  // namespace qe
