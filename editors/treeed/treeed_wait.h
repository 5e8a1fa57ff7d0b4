// Every wait of the window editor for input: the designer's messages, the
// shared controls of the open property dialog and the end of placing.
#pragma once
#include "library/events/events.h"

namespace qe::treeed {

// The next event for the caller; -1 when there was none or a placement
// button took it. Swatches come back as 9000..9009, a line style as 9003,
// the font controls as 9002.
int treeed_wait_event();

// The record of the event treeed_wait_event returned last (events kept by
// the designer synchronisation are not the library's current event).
const Qe_event& treeed_event_record();

}  // namespace qe::treeed
