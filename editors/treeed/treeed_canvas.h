// The window editor's answer to the server's edit-mode requests: objects,
// the marked group and the window moved or sized on the canvas.
#pragma once
#include <cstdint>

#include "library/events/events.h"

namespace qe::treeed {

// Registered for -47 (move request), -10 (size) and -48 (size request) on the
// edited tree; user holds that code. Consumes the event (0).
int treeed_canvas_callback(Qe_event* event, intptr_t code, void* data, int32_t length);

}  // namespace qe::treeed
