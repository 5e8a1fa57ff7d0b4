// QeLinkC's session loop: the probe of the link at the start, the station's
// command, and the passes that interleave link input, registrations and the
// clients' batches.
#include "link/objectserver/linkc_execute.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tasks.h"
#include "link/objectserver/linkc_remote_files.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "server/core/server_proto.h"

extern char** environ;

namespace qe::link {
namespace {

constexpr int32_t kNoOperation = 219;
constexpr uint32_t kProbeMs = 50;
constexpr int kProbeRepeats = 10;
constexpr uint32_t kSuperviseMs = 500;
constexpr int32_t kIdleWaitMs = 20;
constexpr int32_t kRegistrationPasses = 32;
constexpr int32_t kCtrlIdle = 87;
constexpr int kReasonNoStart = 0x30000;
constexpr long kRegistrationBytes = 80;

void idle_record() {
  LinkcLoop& s = linkc_loop();
  if (s.idle_written) return;
  s.idle_written = true;
  if (server_protocol_on()) write_task_proto_ctrl(kCtrlIdle, 0, 0, 0, 0);
}

long round_trip_us() {
  const uint32_t before = qe_get_uticks();
  linkc_forward_request(kNoOperation, 0, 0, nullptr);
  return long(qe_get_uticks() - before);
}

void probe_response_time() {
  LinkcLink& l = linkc();
  LinkcLoop& s = linkc_loop();
  l.answer_mode = true;
  linkc_forward_request(kNoOperation, 0, 0, nullptr);
  const uint32_t seen = qe_get_ticks();
  while (qe_get_ticks() == seen && !l.ending) {
  }
  s.origin_ms = qe_get_ticks();
  long best = LONG_MAX;
  for (int k = 0; k < kProbeRepeats && !l.ending && qe_get_ticks() - s.origin_ms < kProbeMs; ++k)
    best = std::min(best, round_trip_us());
  s.response_us = best == LONG_MAX ? 0 : best;
  linkc_log("response time: %ld us", s.response_us);
  s.origin_ms += uint32_t(s.response_us / 1000);
  if (l.comm) comm_store(l.comm->connection_start, int32_t(s.origin_ms));
  l.answer_mode = false;
}

// The station's command: a peer's text, run only after its login and never
// through a shell.
void start_station_command(const char* command) {
  if (!command || !*command || std::strncmp(command, "remote_nfs", 10) == 0) return;
  // Clients find this session by the system's display variable; DISPLAY stays X's.
  const std::string& display = server_state().display;
  ::setenv("QEDISPLAY", display.c_str(), 1);
  linkc_log("starting \"%s\"", command);
  std::vector<std::string> env;
  for (char** p = environ; p && *p; ++p)
    if (std::strncmp(*p, "QEPARENT=", 9) != 0) env.emplace_back(*p);
  env.emplace_back("QEPARENT=-1");
  const std::vector<std::string> argv = split_command_line(command);
  if (argv.empty() || spawn_detached(argv, env, "") < 0) linkc_shutdown(kReasonNoStart);
}

bool link_input_waits() {
  LinkcLink& l = linkc();
  if (l.comm) return fifo_used_bounded(comm_fifo1(l.comm), kCommFifo1Capacity) > 0;
  return linkc_poll_link(l.socket) > 0;
}

// One item of the link; what the frame layer does not take ends the frame.
void process_input() {
  LinkcLink& l = linkc();
  int32_t task = 0;
  const int32_t c = linkc_next_item(&task, 0);
  if (c != -1 && l.in.pos < l.in.length) l.in.pos = l.in.length;
}

bool registration_waits() {
  ServerArea& a = server_area();
  return fifo_used_bounded(a.new_task_fifo(), a.new_task_fifo_capacity()) >= kRegistrationBytes;
}

}  // namespace

LinkcLoop& linkc_loop() {
  static LinkcLoop s;
  return s;
}

void linkc_session_start(const char* command) {
  probe_response_time();
  start_station_command(command);
  linkc_loop().supervised_ms = qe_get_ticks();
  linkc_loop().idle_written = false;
  idle_record();
}

void linkc_loop_pass() {
  LinkcLink& l = linkc();
  LinkcLoop& s = linkc_loop();
  while (!l.ending && l.in.left() >= 4) process_input();
  if (qe_get_ticks() - s.supervised_ms >= kSuperviseMs) {
    s.supervised_ms = qe_get_ticks();
    reap_started_programs();
    linkc_supervise_tasks();
  }
  if (!l.ending && link_input_waits()) {
    linkc_send_frame();
    process_input();
    linkc_tasks().current = -1;
    s.more_input = l.in.left() >= 4 || link_input_waits();
  } else {
    s.more_input = false;
  }
  if (++s.passes > kRegistrationPasses || take_pending_requests(nullptr) == 0) {
    bool accepted = false;
    while (registration_waits() && linkc_accept_client(true)) accepted = true;
    if (accepted || s.passes > kRegistrationPasses) s.passes = 0;
  }
  int32_t task = -1;
  take_pending_requests(&task);
  if (task < 0) {
    linkc_send_frame();
    if (s.more_input) return;
    idle_record();
    linkc_flush_caches();
    linkc_message_loop(kIdleWaitMs);
    return;
  }
  s.idle_written = false;
  linkc_execute_task(task);
  if (take_pending_requests(nullptr) == 0) {
    linkc_send_frame();
    idle_record();
  }
}

void linkc_execute_request(const char* command) {
  // The local copy is worked on with the server's own handlers.
  if (!command_handler(65)) init_api_table();
  linkc_session_start(command);
  for (;;) linkc_loop_pass();
}

}  // namespace qe::link
