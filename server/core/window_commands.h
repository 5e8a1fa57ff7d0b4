// Whole-window operations that clients and the window code ask for, and the
// queries over the task table they need.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// The error word of manage_window for a handle no record has.
inline constexpr int32_t kManageWindowUnknown = 0x1300bb03;

// Maximise (-9), restore (-29), move (-21) or resize (-10) a window; the
// handle, or -1 (error word set) when no record has it.
int32_t manage_window(int32_t window, int32_t code);
// Raises a window (by handle) or the last window of a task (by process id,
// -1 the task being served); 0 done or nothing to do, -1 refused or not found.
int32_t raise_task_window(int32_t id);

// 1 when the slot is the live "ZuDiveriz".
int32_t task_is_desktop(int32_t task);
// The first live slot from 1 up named "ZuDiveriz"; -1.
int32_t find_desktop_task();
// 1 when one of the window's task's records shows its tree and is not minimised.
int32_t task_has_visible_window(int32_t window);
// Walks the parent process ids up to the root task: its slot and main window;
// 1 when a record shows that window and is no icon record, else 0 (null window).
int32_t find_root_task(int32_t task, int32_t* window, int32_t* slot);
// The task at the top of `task`'s parent chain (the task itself without parents).
int32_t root_task_of(int32_t task);
// 1 when the object is the window record of tree 0 of the desktop's "QeTaskbar".
int32_t is_taskbar_obj(int32_t task, int32_t resource, const obj_rec* object);
// The index of the modal last window of the record's task, else the index
// itself; -1 when that window has no record.
int32_t redirect_to_modal(int32_t index);
// 1 when the record counts as the top window of its task.
int32_t is_top_of_task(int32_t index);

// The handle of each task's last focused window.
int32_t& task_last_focus(int32_t task);

}  // namespace qe
