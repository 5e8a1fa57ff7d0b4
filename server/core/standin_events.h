// Stand-in for what task supervision will provide; the event writer calls it
// under the name that family gives it.
#pragma once
#include <cstdint>

namespace qe {

// Wakes a task after an event (kind 2: signal 2 to a remote task with a link
// owner, else signal 1). 0, or -1 when the task is gone.
int32_t wake_task(int32_t task, int32_t kind);

}  // namespace qe
