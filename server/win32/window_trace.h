// The message trace of the window procedure: each event described under
// the name of the window message it stands for, printed under "-showall"
// or written to the API protocol while its window-message bit is on.
#pragma once
#include <cstdint>
#include <string>

#include "platform/display.h"

namespace qe {

// The name the trace gives a message: its symbolic name, else "msg = 0x..".
std::string message_name(uint32_t message, uint64_t wparam);
// The trace line of a message to a window, as "-showall" prints it.
std::string trace_line(uint32_t message, platform::WindowId window, uint64_t wparam, int64_t lparam);

// Traces a message: never 9999; to the API protocol as F("...") while its
// window-message bit is on; else printed under "-showall" (not with
// "-protoall"), never WM_GETTEXT, WM_SETCURSOR and WM_NCHITTEST only under
// state flag 190. Whether a line was printed or written.
bool trace_message(uint32_t message, platform::WindowId window, uint64_t wparam, int64_t lparam);

// The line "-showall" prints for a hit test's answer at the screen point.
void trace_hit_test(platform::WindowId window, int32_t x, int32_t y, int32_t code);

}  // namespace qe
