// QeLinkC's session loop: the start of the session, one pass of its loop and
// the execution of one local client's batch with the local answers.
#pragma once

#include <cstdint>

namespace qe::link {

struct LinkcLoop {
  uint32_t origin_ms = 0;  // the session's time origin, set by the probe
  long response_us = 0;  // shortest 219 round trip of the probe
  uint32_t supervised_ms = 0;
  int32_t passes = 0;  // since registrations were last taken
  bool idle_written = false;  // the idle record of this idle period
  bool more_input = false;  // link input waited when the last was processed
};
LinkcLoop& linkc_loop();

// The work loop of a session: never returns (the session ends through its
// shutdown). The command line is the station's, or null.
[[noreturn]] void linkc_execute_request(const char* command);
// The probe of the link's response time, the station's command and the
// supervision origin.
void linkc_session_start(const char* command);
void linkc_loop_pass();

// Executes the queued batch of the task and answers it.
void linkc_execute_task(int32_t task);
// Wakes the client as the server does: its answer word, else a message
// 10000 + task to its process.
void linkc_answer_task(int32_t task);

// Marks the object in the local copy (run-time flag 0x20) and appends its
// number to the record under construction.
void linkc_mark_local_object(int32_t tree, int32_t object);

}  // namespace qe::link
