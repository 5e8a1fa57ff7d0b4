// Stand-ins for what the event queue and the vector objects will provide;
// the connection and the transport call them under the names those families
// give them.
#pragma once
#include <cstdint>

#include "api_area.h"
#include "trace.h"
#include "qe_export.h"

extern "C" {
// Drains the event fifo into the local event queue.
int qe_add_events_to_queue(int resource, int tree, int object, int event_class);
}

namespace qe {
// Sends the vector-property changes that wait.
void send_pending_vector_properties();
}  // namespace qe

