// Stand-ins for the QeLinkS program: its endings and its proxy tasks.
#pragma once

#include <cstdint>

namespace qe::link {

// The connection-lost ending.
void links_link_lost();
// The fatal ending, shutdown mode n * 0x10000 + 0x101.
void links_fatal(int n);
// Ends the station with a shutdown mode.
void links_end(int32_t mode);
// The process id of proxy task entry t; 0 when there is none.
int32_t links_task_pid(int t);
// Whether the station's own server (task 0) still runs.
bool links_server_alive();

}  // namespace qe::link
