// Stand-in for QeLinkC's side of the object server: the kill signal of command 0.
#pragma once

#include <cstdint>

namespace qe::link {

// Signal 257 to the client named by the task word.
void linkc_signal_kill(int32_t task_word);

}  // namespace qe::link
