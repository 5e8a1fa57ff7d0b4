// Stand-in for the modem hang-up of the serial link program, until that
// program's modem commands are built.
#pragma once

namespace qe::link {

struct CommEngine;

// Hangs the modem up with `command` (the default when empty).
void comm_hang_up(CommEngine& e, const char* command);

}  // namespace qe::link
