// Plain stand-ins until the error reporting, the event
// queue and the vector objects exist.
#include "standin_client.h"

#include "qe_types.h"

extern "C" {

int qe_add_events_to_queue(int, int, int, int) { return -1; }

}  // extern "C"

namespace qe {

int32_t api_error_message(request_header*) { return QE_FAILURE; }
void send_pending_vector_properties() {}

}  // namespace qe
