// Stand-ins for QeLinkC's session loop with the execution of its clients'
// requests, and for its remote file service.
#pragma once

namespace qe::link {

// Link input, supervision every 500 ms, registrations and 20 ms waits until
// the session ends; never returns.
[[noreturn]] void linkc_execute_request(const char* command);

// Logs the start of the remote file service with its number.
void linkc_remote_file_service(int number);

}  // namespace qe::link
