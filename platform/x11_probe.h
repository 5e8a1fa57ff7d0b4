// Whether an X server answers, for programs that choose between a window on
// X11 and the display in memory before their server starts.
#pragma once

namespace qe::platform {

// True when an X server accepts a connection at `name` (null: DISPLAY). The
// connection is closed again at once.
bool x11_server_answers(const char* name = nullptr);

}  // namespace qe::platform
