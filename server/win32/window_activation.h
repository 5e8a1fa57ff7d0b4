// Activation and the window commands of the frame (minimise, maximise,
// restore) kept in step with the server's window stack.
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace qe {

struct window_rec;

// Answers of mouse_activation.
inline constexpr int32_t kMouseActivate = 1;
inline constexpr int32_t kMouseNoActivate = 3;
inline constexpr int32_t kMouseNoActivateEat = 4;  // the press is dropped

// Window events posted to the window's task.
inline constexpr int32_t kEventMinimized = -19;
inline constexpr int32_t kEventMaximized = -9;
inline constexpr int32_t kEventNormalized = -29;

// Restores an iconic window, brings it up (activating it while a client
// request runs, when it also becomes its task's last active window) and
// gives it the focus. 0 for a window the display does not know.
int32_t activate_hwnd(platform::WindowId window);
// The window activated last while a client request ran.
platform::WindowId last_activated_window();

// Posts a window event with `resource` current meanwhile: post_task_event's
// answer.
int32_t post_window_event(int32_t resource, int32_t task, int32_t tree, int32_t code, int32_t key);

// What a press on `window` does to activation: a window that owns another
// server window of its task is not activated and the press is eaten (the
// task's last window activated when none of its windows has the focus);
// other windows are activated. `button` is 1, 2 or 3 (left, right, middle).
int32_t mouse_activation(platform::WindowId window, int32_t button);

enum class SysCommand : uint8_t { Minimize, Maximize, Restore };
// Carries out a frame command on a window of the stack after the display
// changed its state: 1 done, 0 refused (the display's state undone), -1 for
// a window not on the stack.
int32_t system_command(platform::WindowId window, SysCommand cmd);

// The smallest outer size of a form window of the stack (index 0 never):
// 1 with the size, 0 for any other window.
int32_t window_min_track_size(platform::WindowId window, int32_t* width, int32_t* height);

// The size limits the display is given for a window ahead of any resize.
// Fixed-size mode (a window opened with a tree, outside drawing or a size
// loop): 32 x 32 at least for a window with a tree, exactly its size for
// any other; else the tree's minimum outer size. `apply` false: nothing to
// give.
struct SizeLimits {
  bool apply = false;
  platform::Size min;
  platform::Size max;
};
SizeLimits window_size_limits(platform::WindowId window);
// Gives the display the window's limits; false when there are none.
bool apply_size_limits(platform::WindowId window);

}  // namespace qe
