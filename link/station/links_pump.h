// The station's event pump: events of its proxy tasks to the object server.
#pragma once

namespace qe::link {

// Mode 1 (command 63) also writes the raw byte 1 or 0; mode 2 from the
// session's idle time. 1 when an event went out.
int links_command_63(int mode);
// The executor of command 63.
int links_events_command();

}  // namespace qe::link
