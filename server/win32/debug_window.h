// The debug output window: the diagnostics lines of every program of the
// machine, as the server's process takes them from the debug channel. A
// window of the server's own, outside the window stack, with scroll bars
// drawn by itself; it remembers its place in "debug.cfg".
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace qe {

// Creates the window (one made before is removed first), shown when `show`
// is not 0; its id goes to *window when given. 1, or 0 without a display.
// `instance` is kept for the call's shape: the platform needs none.
int32_t _InitDisplay(intptr_t instance, int32_t show, platform::WindowId* window);
// Removes the window; 0, also when there is none.
int32_t _DeinitDisplay(intptr_t instance);
// The window's procedure: every event of the window comes here.
void _DisplayWndProc(const platform::Event& e);

// What the window shows: the first line at the top is line `top - 1` of the
// ring (the top row stays empty at 0), columns likewise from `left - 1`.
struct DebugWindowView {
  platform::WindowId window = platform::kNoWindow;
  int32_t line_height = 0, char_width = 0;
  int32_t rows = 0, columns = 0;  // whole rows and columns of the text area
  int32_t top = 0, top_max = 0;
  int32_t left = 0, left_max = 0;
};
DebugWindowView debug_window_view();

}  // namespace qe
