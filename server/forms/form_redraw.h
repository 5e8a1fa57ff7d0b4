// Closing a form: a window leaves the screen with the windows it owns, its
// objects give back what they hold, its record leaves the window stack and
// the focus passes on.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr int32_t kEventWindowClosed = -80;
// Error word of an unknown window: module 6, line 268, error 3.
inline constexpr int32_t kUnknownWindowError = 0x06010c03;

// Closes the window `window` (-1: the calling task's topmost window; another
// negative value closes the window of its absolute value and keeps its
// bitmaps loaded). 0, also for a window the server closed already on the
// task's behalf; -1 for an unknown window.
int32_t form_redraw(int32_t window);
// Closes every window of an ending task, from the top; a record that does
// not close leaves the stack all the same.
void close_task_windows(int32_t task);
// Removes stack record `index`: its gradient and task fonts go, the records
// above move down and the web display hears of it.
void delete_window_entry(int32_t index);

// The window being closed, read by activation; 0 when none.
int32_t& closing_window();
// The window whose bitmaps stay loaded while it closes; 0 when none.
int32_t& keep_bitmaps_window();

}  // namespace qe
