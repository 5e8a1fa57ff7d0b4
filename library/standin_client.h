// Stand-ins for what the error reporting, the event queue
// and the vector objects will provide; the connection and the transport call
// them under the names those families give them.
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
// Handles a failing answer 0xff439eb2 of the request whose header is `reply`
// (error record, callback or dialog) and gives the request's final result.
int32_t api_error_message(request_header* reply);
// Sends the vector-property changes that wait.
void send_pending_vector_properties();
}  // namespace qe

