// Stand-in for QeLinkC's forwarder: only the announcements of local clients
// (173, name, pid and parent) and their departures (174).
#pragma once

#include <cstdint>

namespace qe::link {

// Appends the command's record for the task; a command that needs an answer
// sends the frame and waits for the station's frame of that command. The
// station's first word, 0 when only queued, -1 for a task already gone.
// 173 takes its name as text in words[0]; it is answered only under
// request flag 0x80.
int32_t linkc_forward_request(int32_t command, int32_t task, int32_t count, const intptr_t* words);

}  // namespace qe::link
