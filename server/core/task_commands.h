// Commands that act on a task as a whole: bringing its windows to the front.
#pragma once
#include <cstdint>

namespace qe {

// Command 7: a server window that no client task shows gets the keyboard
// focus and its handle is answered. Any other id (a window handle or a
// process id, -1 the task being served) raises that task's windows, with
// requests held back meanwhile; the answer is the handle of the task's
// window that is active afterwards, else raise_task_window's answer.
int32_t raise_task(int32_t id);

}  // namespace qe
