// Proxy tasks: the station's task entries for the object server's clients,
// their registration and departure, and the station's shutdown.
#pragma once

#include <cstdint>

namespace qe::link {

// The process id of task entry t as the object server knows it; 0 when
// there is none.
int32_t links_task_pid(int t);

int links_set_task_name();  // 173
int links_deinit_appl();  // 174
int links_kill_command();  // 217

// Tells QeLinkC, closes the link and leaves the server; the caller ends the
// process. Runs once.
void links_kill(int32_t mode);
// Whether a shutdown mode reports a failure.
bool links_failure_mode(int32_t mode);

}  // namespace qe::link
