// Stand-ins for the station's proxy-task dispatcher and its shutdown.
#pragma once

#include <cstdint>

namespace qe::link {

// Answers the keep-alive (219) and the timer command (4); a kill (217)
// shuts the station down. Everything else is only logged.
int links_dispatch_request(int32_t command, int32_t task_word, int first_record);
// Tells QeLinkC, closes the link and leaves the server; the caller ends the
// process. Runs once.
void links_kill(int32_t mode);

}  // namespace qe::link
