// The active window: exactly one server window is active and each window
// has at most one input object.
#pragma once
#include <cstdint>

namespace qe {

struct window_rec;
struct obj_rec;

// Tree state bits that activation reads.
inline constexpr uint32_t kTreeNoActivate = 0x10000;     // the window may not be activated
inline constexpr uint32_t kTreeActivateEvents = 0x100000;  // the client wants -75
inline constexpr uint32_t kWindowActivateParent = 0x10;  // window flag: activate the parent instead
inline constexpr int32_t kEventFocusWindowChanged = -75;

// Mode 1 activates, 0 deactivates, -1 and -2 redraw the frame only. Always 0.
int32_t SetActiveWindow(window_rec* w, int32_t mode);
// The protocol lines of an activation of `w`, from its start to its end: a
// window that opens records them once its input object is chosen.
void trace_window_activation(const window_rec& w);
// Queues -75 for modes 0 and 1 when the window's tree asks for it.
void post_activate_event(const window_rec* w, int32_t mode, int32_t previous_pid);
// The pid of the task owning the active window (the bottom window never
// counts), -1 when none.
int32_t active_window_pid();

// The window id each task activated last; 0 for a task out of range.
int32_t& task_active_window(int32_t task);
int32_t& last_active_window();
// The tree of the window activated last; null when none is active.
obj_rec* active_window_object();
int32_t& focus_busy();
int32_t& activation_running();
int32_t& popup_open();

}  // namespace qe
