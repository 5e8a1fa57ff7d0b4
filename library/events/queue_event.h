// An event put straight into another task's queue by index.
#pragma once

#include <cstdint>

#include "library/events/events.h"

namespace qe {

// Puts a client's event into the queue of task `index` without waking the
// task: the display station's own event pump serves its proxies, whose
// process ids name processes of the other machine. Result as
// qe_send_task_event_ext's.
int32_t queue_client_event(int32_t index, const Qe_event& event);

}  // namespace qe
