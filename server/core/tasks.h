// Tasks as the server tracks them: the current task, supervision, removal of
// a task and the end of the server.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/transport/api_area.h"

namespace qe {

// The task whose origin, clip, window and resource are active; 0 = the server.
int32_t current_task();
// Also makes the task's own resource the server's current one (none for -1).
int set_current_task(int32_t task);
// Resource n current when it is loaded, else none; never an error.
void make_resource_current(int32_t n);

// One supervision pass; nothing when less than 100 ms passed since the last.
// Dead tasks are removed; a busy task missing from the request fifo for more
// than 1,000 ms is queued again.
void supervise_tasks();

// Removes task `task` from the table (command 174 and supervision). Returns 0.
int32_t deinit_appl(int32_t task);

// Ends the server: clients get signal 257, the area goes. Exit code 0 (1 after
// SIGTERM).
[[noreturn]] void server_shutdown(int exit_code = 0);
// SIGTERM makes the next supervision pass shut the server down.
void install_termination_handler();

// Wakes a task after an event (kind 2: signal 2 to a remote task with a link
// owner). 0, or -1 when a remote task's link owner is gone.
int wake_task(int32_t task, int32_t kind);
// The process to signal (a remote task's link owner); 0 after removing a task
// whose registration never finished.
int32_t task_process_id(int32_t task);
bool current_task_alive();

// Live entries not named "qe_message" or "ZuDiveriz".
int32_t count_client_tasks();
// Whether `task`'s index is among those queued in the request fifo.
bool task_not_queued(int32_t task);
// Index of the live "ZaRAV" task, 0 when none.
int32_t input_method_task();
// The input-method state bits a task keeps in the server's own task data;
// a scratch word for indices outside the table. Cleared when the task ends.
uint32_t& task_ime_state(int32_t task);

// The process the server started as its soft keyboard ("QeKeyboard"), 0
// none. Only that process's task is treated as the soft keyboard: a task
// that merely calls itself so gains nothing.
int32_t& soft_keyboard_pid();
// Whether `task` is live, named "QeKeyboard" and the process of soft_keyboard_pid.
bool is_started_soft_keyboard(int32_t task);
// Starts the soft keyboard, argv[0] the program's name in the installation's
// BIN32, detached, and keeps its process as soft_keyboard_pid. The process
// id, or -1.
int32_t start_soft_keyboard_program(const std::vector<std::string>& argv);

}  // namespace qe
