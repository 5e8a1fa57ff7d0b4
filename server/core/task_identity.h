// Who each task is, as the server saw it when the task registered: the number
// it registered with and the process that stands for it. Kept in the server's
// own memory: any client can write any word of the shared task table, so a
// pid read from there decides nothing about killing, clearing or liveness.
#pragma once
#include <cstdint>

#include "platform/process.h"

namespace qe {

struct TaskIdentity {
  // The process id of the registration record; remote tasks carry numbers
  // above 0xffffff whose top byte is their link task's index.
  int32_t number = -1;
  // The local process behind the task: its own, or its link task's; {0, 0}
  // when no such process ran at registration.
  platform::ProcessIdentity process;
};

// Records task `task` under `number`, reading the process's start time now.
void record_task_identity(int32_t task, int32_t number);
void forget_task_identity(int32_t task);
// The record of `task`; number -1 for a slot without one.
const TaskIdentity& task_identity(int32_t task);
// Whether the process recorded for `task` still runs (and is still that one).
bool task_process_alive(int32_t task);

}  // namespace qe
