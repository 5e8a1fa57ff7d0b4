// Tasks as the server tracks them: the current task and the removal of a task.
#pragma once
#include <cstdint>

namespace qe {

// The task whose origin, clip, window and resource are active; 0 = the server.
int32_t current_task();
int set_current_task(int32_t task);

// Removes task `task` from the table (command 174 and supervision). Returns 0.
int32_t deinit_appl(int32_t task);

// Ends the server: clients get signal 257, the area goes; exit code 0.
[[noreturn]] void server_shutdown();

// Live entries not named "qe_message" or "ZuDiveriz".
int32_t count_client_tasks();

}  // namespace qe
