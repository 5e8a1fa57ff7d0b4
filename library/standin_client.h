// Stand-ins for what the API protocol, the error reporting, the event queue
// and the vector objects will provide; the connection and the transport call
// them under the names those families give them.
#pragma once
#include <cstdint>

#include "api_area.h"
#include "qe_export.h"

extern "C" {
// One record of the API trace; -1 while the trace is off (defined with the file layer's stand-ins).
QE_API int qe_write_proto_ctrl(int kind, const void* header, const int32_t* data, int count);
// Points the protocol switch at entry 0 (1) or clears it (0).
int qe_enable_proto(int on);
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

