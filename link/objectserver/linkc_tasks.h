// QeLinkC in the server's place: it builds the display's API area with the
// server's own code, takes the registrations of local clients, announces
// them to the station, wakes and watches them and frees their slots.
#pragma once

#include <cstdint>

namespace qe::link {

struct LinkcTasks {
  int32_t current = -1;  // the task whose request or event is handled
  int32_t occupied = 0;  // slots counted by linkc_count_tasks
  bool freeing = false;  // a slot is being freed (the forwarder's waits pump the loop)
  bool keep_session = false;  // "-p": the last client's end does not end the session
};
LinkcTasks& linkc_tasks();

// Creates "qeapi" (ends the process when another server owns the display
// or the area cannot be made) and registers QeLinkC as task 0.
void linkc_create_api_area(int argc, char** argv);

// Takes one registration from the new-task fifo; 1 when one was there.
int linkc_accept_client(bool forward);

int32_t linkc_count_tasks();
// The process to signal for the slot, 0 when there is none.
int32_t linkc_task_pid(int32_t task);
// 0, or -1 for an empty slot. Signals with bit 31 set (events) skip the
// protocol record and reach the client as a wake.
int linkc_wake_task(int32_t task, int32_t signal);
// The station's notice that the proxy of process `pid` was killed: the local
// client of that process gets 257. Other processes are left alone.
void linkc_signal_kill(int32_t pid);
// Removes the local clients whose process has ended.
void linkc_supervise_tasks();
// 1, or -1 while another freeing runs.
int linkc_free_task(int32_t task);

// Starts the program of the current task's "create_process_<pid>" block;
// its pid (stored in *thread_id too), -1 when it cannot start.
int32_t linkc_remote_exec(int32_t* thread_id, int32_t directory, int32_t environment);

}  // namespace qe::link
