// The window editor's answer to the server's edit-mode requests: objects,
// the marked group and the window moved or sized on the canvas.
#pragma once
#include <cstdint>

#include "library/events/events.h"

namespace qe::treeed {

// The record as the canvas works on it: the marked group's move as start
// and end point (the library leaves them packed as old/new pairs).
Qe_event canvas_request(const Qe_event& record);

// Registered for -47 (move request), -10 (size) and -48 (size request) on the
// edited tree; user holds that code. Consumes the event (0).
int treeed_canvas_callback(Qe_event* event, intptr_t code, void* data, int32_t length);

}  // namespace qe::treeed
