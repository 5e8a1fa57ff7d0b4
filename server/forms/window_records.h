// What the form code does with window records beyond opening them: their
// members released, embedded children kept on their placeholders, geometry
// recomputed, windows redrawn from their trees, the windows a task handled
// since its last form drawing, the windows grouped with a window, and the
// desktop task told when a task's windows change.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/display.h"
#include "server/objects/lookup.h"

namespace qe {

struct window_rec;
struct obj_rec;

// Frees the area record, the further members, the child and attachment lists
// and the shadow surface; every pointer ends null. Blocks the heap check
// refuses are reported and left alone.
void free_window_members(window_rec* w);
// Moves the embedded windows of `w` onto their placeholder objects.
void move_child_windows(window_rec* w);
// Recomputes and applies the geometry of the window showing the tree: 0, or
// -1 when no window shows it; 0 at once while another update runs.
int32_t update_window_geometry(obj_rec* tree);
// Redraws a rectangle of the window at stack index `index` from its tree
// (width or height 0 or less: the window's own rectangle; all four -1: the
// whole window through difference drawing, whose result is returned). 0.
int32_t regenerate_window(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);
// Runs the form drawing of the window clipped to `r`.
void redraw_window_rect(const QeRect& r, int32_t index, int32_t keep_target);

// The windows a task handled since it last drew a form: at most 10 handles;
// an eleventh is dropped.
inline constexpr int32_t kRememberedWindows = 10;
struct TaskWindowList {
  int32_t count;
  int32_t window[kRememberedWindows];
};
void remember_task_window(const window_rec* w);
// The task's list (null before the first use or outside the task table).
const TaskWindowList* task_window_list(int32_t task);
// The form drawing of a task starts the list anew.
void reset_task_window_list(int32_t task);
// Takes the window off the task's list (the later entries move up); whether
// it was listed.
bool forget_task_window(int32_t task, int32_t window);

// Removes the first child-list entry with that handle from every record.
void remove_child_window(int32_t window);

// Queues event -55 for the desktop task about a task's windows (kind 13: the
// first argument is a window, told only when its task now has one window). 0.
int32_t notify_desktop(int32_t task_or_window, int32_t kind);
inline constexpr int32_t kWindowChangesEvent = -55;

// The windows grouped with `window` (its task's root task and windows owned
// by them), from the lowest up, at most `n` into `out`; the count.
int32_t get_task_windows(int32_t window, platform::WindowId* out, int32_t n);

// Admission of command 14: whether the window its request names is grouped
// with the stack's current window (at most 50 looked at).
bool form_redraw_window_of_current_task(int32_t task);

// Whether the live task has that name (free slots have none).
bool task_is_named(int32_t task, std::u16string_view name);

// What the form code keeps per task beside the shared task entry: its first
// and main window, its title and the drawing origin and clip it last had.
struct TaskForms {
  int32_t first_window = 0;
  int32_t main_window = 0;
  int32_t focused = 0;
  std::u16string title;  // at most 31 units
  int16_t saved[6] = {};  // origin x, y, clip x, y, w, h
};
TaskForms& task_forms(int32_t task);
inline constexpr size_t kTaskTitleUnits = 31;

}  // namespace qe
