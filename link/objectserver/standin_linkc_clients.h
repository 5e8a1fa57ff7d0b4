// Stand-ins for QeLinkC's side of the object server: events to its clients
// and the kill signal of command 0.
#pragma once

#include <cstdint>

namespace qe::link {

// Takes the event list of the current frame for the client named by the task word.
void linkc_receive_events(int32_t task_word);
// Signal 257 to the client named by the task word.
void linkc_signal_kill(int32_t task_word);

}  // namespace qe::link
