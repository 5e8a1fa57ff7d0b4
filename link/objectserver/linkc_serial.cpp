#include "link/objectserver/linkc_serial.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/display_name.h"
#include "library/core/fifo.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "library/trace/trace.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_login.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tasks.h"
#include "link/objectserver/standin_linkc_comm.h"
#include "link/serial/comm_memory.h"
#include "platform/process.h"
#include "server/core/api_area_server.h"
#include "server/core/server.h"
#include "server/objects/resources.h"

extern char** environ;

namespace qe::link {
namespace {

constexpr uint32_t kSendWaitMs = 20;
constexpr uint32_t kStopWaitMs = 5000;
constexpr uint32_t kStopStep = 0x80000080;  // 512 ms in 4 ms units
constexpr uint32_t kRestartDelayS = 2;
constexpr size_t kStatusText = 128;
constexpr size_t kStatusUnits = 64;

CommLinkRecord* record() { return linkc().comm; }

bool has_argument(const char* exact) {
  for (const std::string& a : linkc_program().args)
    if (a == exact) return true;
  return false;
}

// "-mi" (defaults), "-mi=" and "-mh=" before "-e"; a quoted value loses its quotes.
void take_modem(int argc, char** argv) {
  LinkcSerial& s = linkc_serial();
  auto unquoted = [](const char* v) {
    std::string t = v;
    if (!t.empty() && t[0] == '"') t = t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string();
    return t;
  };
  for (int i = 1; i < argc && std::strcmp(argv[i], "-e") != 0; ++i) {
    if (!std::strcmp(argv[i], "-mi")) s.modem = true;
    if (!std::strncmp(argv[i], "-mi=", 4)) s.modem = true, s.modem_init = unquoted(argv[i] + 4);
    if (!std::strncmp(argv[i], "-mh=", 4)) s.modem = true, s.modem_hang_up = unquoted(argv[i] + 4);
  }
}

void put_status(const std::string& text) {
  task_entry* e = server_area().entry(0);
  if (!e) return;
  auto* p = reinterpret_cast<uint8_t*>(e) + kStatusText;
  std::memset(p, 0, kStatusUnits * 2);
  for (size_t i = 0; i < text.size() && i + 1 < kStatusUnits; ++i) p[2 * i] = uint8_t(text[i]);
}

// Waits for the first byte of a station's request; false when QeComm ended.
bool await_station() {
  while (fifo_used_bounded(comm_fifo1(record()), kCommFifo1Capacity) == 0) {
    if (!linkc_comm_alive()) return false;
    tsleep(1);
  }
  return true;
}

// Reads requests until one is accepted, answered and (when due) logged in.
bool take_station() {
  LinkcProgram& p = linkc_program();
  const std::string& port = linkc_serial().port;
  for (;;) {
    if (!await_station()) return false;
    if (linkc_read_connect_request(-1, &p.request, port.c_str()) < 0) {
      if (!linkc_comm_alive()) return false;
      linkc_log("port attacked from \"%s\"", port.c_str());
      comm_drop_input(record());
      continue;
    }
    // No address a remote start could be admitted for arrives over a line.
    if (p.request.flags & kReqRemoteStart) {
      linkc_log("remote start over \"%s\" refused", port.c_str());
      continue;
    }
    if (linkc_answer_station(-1, p.request, 0)) return true;
    if (!linkc_comm_alive()) return false;
    linkc_log("station at \"%s\" refused", port.c_str());
    comm_drop_input(record());
  }
}

std::string own_program() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string("QeLinkC");
}

}  // namespace

LinkcSerial& linkc_serial() {
  static LinkcSerial s;
  return s;
}

void linkc_note_comm(int32_t pid) {
  LinkcSerial& s = linkc_serial();
  s.comm_pid = pid;
  s.comm_start = platform::process_start_time(pid);
}

int32_t linkc_comm_pid() {
  CommLinkRecord* r = record();
  if (!r) return -1;
  const LinkcSerial& s = linkc_serial();
  const int32_t pid = comm_load(r->comm_pid);
  if (pid <= 0) return -1;
  if (pid == s.comm_pid && same_process(pid, s.comm_start)) return pid;
  comm_store(r->comm_pid, -1);
  return -1;
}

int linkc_comm_alive() {
  CommLinkRecord* r = record();
  if (!r) return 1;
  const int32_t pid = comm_load(r->comm_pid);
  if (pid == -1 || pid == 0) return 0;
  return linkc_comm_pid() > 0 ? 1 : 0;
}

long linkc_serial_send(const void* data, long n) {
  CommLinkRecord* r = record();
  if (!r) return -1;
  qe_fifo_header* fifo = comm_fifo2(r);
  const auto* p = static_cast<const char*>(data);
  long written = 0;
  while (written < n) {
    if (fifo_used_bounded(fifo, kCommFifo2Capacity) > 0) {
      qe_write_protoA("Wait ... output buffer not empty");
      while (fifo_used_bounded(fifo, kCommFifo2Capacity) > 0) {
        if (!linkc_comm_alive()) {
          linkc_shutdown(kReasonCommGoneWaiting);
          return -1;
        }
        tsleep(kSendWaitMs / 10);
      }
    }
    const long slice = std::min(n - written, long(kCommFifo2Capacity));
    qe_write_protoA("qe_fifo_write(%d)", int(slice));
    written += fifo_write_bounded(fifo, kCommFifo2Capacity, p + written, slice);
    const int32_t pid = linkc_comm_pid();
    if (pid <= 0 || qe_kill(pid, QE_SIG_WAKE) == -1) {
      linkc_shutdown(kReasonCommGoneWritten);
      return -1;
    }
  }
  linkc().last_write_ms = qe_get_ticks();
  return written;
}

void linkc_serial_stop() {
  CommLinkRecord* r = record();
  if (!r || !linkc_comm_alive()) return;
  comm_store(r->flags, comm_load(r->flags) | kCommStopRequest);
  // QeComm ends the line itself (kill string, hang-up); only one that
  // outstays the wait is terminated.
  const uint32_t start = qe_get_ticks();
  for (;;) {
    const int32_t pid = comm_load(r->comm_pid);
    if (pid == 0 || pid == -1 || linkc_comm_pid() <= 0) break;
    if (qe_get_ticks() - start > kStopWaitMs) {
      qe_kill(pid, QE_SIG_KILL);
      break;
    }
    tsleep(kStopStep);
  }
  comm_store(r->flags, comm_load(r->flags) & ~kCommStopRequest);
}

void linkc_serial_restart() {
  const LinkcProgram& p = linkc_program();
  set_display_name("");
  const bool one_command = has_argument("-e");
  if (one_command && !linkc_serial().modem && !has_argument("-restart")) return;
  linkc_log("restart (QeLinkC %s)", p.argument_string.c_str());
  qe_dll_sleep(kRestartDelayS);
  // The arguments as this process got them, not the string split again.
  std::vector<std::string> argv{own_program()};
  argv.insert(argv.end(), p.args.begin(), p.args.end());
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  if (spawn_detached(argv, env, "") < 0) linkc_log("CreateProcess(QeLinkC %s) failed, errno=%d", p.argument_string.c_str(), errno);
}

void linkc_run_serial(int argc, char** argv) {
  LinkcSerial& s = linkc_serial();
  LinkcSettings& settings = linkc_settings();
  LinkcSession& session = linkc_session();
  settings.role = LinkcRole::kSerial;
  for (int i = 1; i < argc; ++i)
    if (!std::strncmp(argv[i], "-s=", 3)) {
      s.port = argv[i] + 3;
      break;
    }
  settings.serial_port = s.port;
  ::setenv("QEDISPLAY", s.port.c_str(), 1);
  linkc_log("DISPLAY=%s", s.port.c_str());
  server_state().display = s.port;
  set_display_name(s.port.c_str());
  linkc_create_api_area(argc, argv);
  update_display_list(1, "QeLinkC");
  linkc().largest_transfer = kLinkcSerialTransfer;
  take_modem(argc, argv);
  if (linkc_start_comm(argc, argv, s.port.c_str(), s.modem ? s.modem_init.c_str() : nullptr,
                       s.modem ? s.modem_hang_up.c_str() : nullptr) < 0) {
    linkc_log("can't create the memory of %s", s.port.c_str());
    linkc_release_modules();
    std::exit(1);
  }
  put_status("waiting " + s.port);
  session.network = false;
  // From here on an end of QeComm is the session's end, with its restart.
  session.started = true;
  linkc_setup(-1, record(), kLinkcSerialInput + 512, kLinkcSerialInput);
  linkc().largest_transfer = kLinkcSerialTransfer;
  if (!take_station()) linkc_shutdown(kReasonCommEnded);
  linkc_run_session(-1);
}

}  // namespace qe::link
