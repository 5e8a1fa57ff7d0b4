// Stand-ins of the display layer that later issues bring.
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace qe {

// Shows a layered window's 32-bit content (straight alpha). Until windows
// are translucent: copied into the window as it is.
void layered_update(platform::WindowId window, const platform::Surface& content);
// Draws a window's contents anew from its tree: nothing to draw yet.
void regenerate_window(int32_t stack_index);
// Asks for a redraw of the window a little later: nothing to draw yet.
void queue_delayed_redraw(int32_t stack_index);

// The windows of a task in stack order, at most `max` into `out`; the count.
// No window knows its task yet: none.
int32_t get_task_windows(int32_t task, platform::WindowId* out, int32_t max);

}  // namespace qe
