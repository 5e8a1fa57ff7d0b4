// The window editor's answer to the server's edit-mode requests: objects,
// the marked group and the window moved or sized on the canvas.
#pragma once
#include <cstdint>

#include "library/events/events.h"

namespace qe::treeed {

// The server's record as the canvas works on it: `object` the moved object
// (-22 the marked group, -20 the work area, -10 the window), and for moves
// in the own window the new x, y, width, height (the group: its start and
// end point) unpacked from the old/new pairs.
Qe_event canvas_request(const Qe_event& record, int code);

// Registered for -47 (move request), -10 (size) and -48 (size request) on the
// edited tree; user holds that code. Consumes the event (0).
int treeed_canvas_callback(Qe_event* event, intptr_t code, void* data, int32_t length);

}  // namespace qe::treeed
