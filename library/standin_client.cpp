// Plain stand-ins until the event queue and the vector objects exist.
#include "standin_client.h"

#include "qe_types.h"

extern "C" {

int qe_add_events_to_queue(int, int, int, int) { return -1; }

}  // extern "C"

namespace qe {

void send_pending_vector_properties() {}

}  // namespace qe
