#include "link/objectserver/standin_linkc_comm.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_serial.h"
#include "link/objectserver/linkc_session.h"
#include "link/serial/comm_memory.h"

extern char** environ;

namespace qe::link {
namespace {

constexpr uint32_t kPidWaitMs = 4000;
constexpr uint32_t kHangUpWaitMs = 2048;
constexpr long kMessagePeek = 99;

[[noreturn]] void end_set_up() {
  linkc_release_modules();
  std::exit(1);
}

}  // namespace

int linkc_serial_options(int argc, char** argv, long* baud, int* byte_size, int* parity, int* stop_bits,
                         int* handshake) {
  *baud = 38400;
  *byte_size = 8;
  *parity = *stop_bits = *handshake = 0;
  int result = 0;
  for (int i = 1; i < argc && std::strcmp(argv[i], "-e") != 0; ++i) {
    const char* a = argv[i];
    if (!std::strncmp(a, "-baud=", 6)) *baud = std::atol(a + 6);
    if (!std::strcmp(a, "-protocol=xonxoff")) *handshake = 1;
    if (!std::strcmp(a, "-protocol=hardware")) *handshake = 2;
    if (!std::strcmp(a, "-protocol=no")) *handshake = 0;
    if (std::strncmp(a, "-p=", 3) != 0 || std::strlen(a) != 6) continue;
    if (a[3] >= '6' && a[3] <= '8') {
      *byte_size = a[3] - '0';
    } else {
      *byte_size = -1;
      result = -1;
    }
    switch (a[4] | 0x20) {
      case 'n': *parity = 0; break;
      case 'o': *parity = 1; break;
      case 'e': *parity = 2; break;
      default: break;
    }
    if (a[5] >= '1' && a[5] <= '3') *stop_bits = a[5] - '1';
  }
  return result;
}

int linkc_start_comm(int argc, char** argv, const char* port, const char* modem_init, const char* hang_up) {
  const LinkcProgram& p = linkc_program();
  long baud = 0;
  CommSettings s;
  linkc_serial_options(argc, argv, &baud, &s.byte_size, &s.parity, &s.stop_bits, &s.handshake);
  s.baud_rate = int32_t(baud);
  s.port = port;
  s.modem_init = modem_init ? modem_init : "";
  s.hang_up = hang_up ? hang_up : "";
  s.logging = p.log;
  CommLinkRecord* record = comm_memory_prepare(s);
  if (!record) return -1;
  linkc().comm = record;
  char memory[QE_MODULE_NAME_MAX + 1];
  if (!comm_memory_name(port, memory, sizeof memory)) return -1;
  std::vector<std::string> command{"QeComm"};
  if (p.log) command.push_back("-log");
  command.push_back(std::string("-fifo=") + memory);
  command.push_back("-wait");
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  const int pid = spawn_detached(command, env, "");
  if (pid > 0) linkc_note_comm(pid);
  for (const uint32_t start = qe_get_ticks(); linkc_comm_pid() <= 0;) {
    if (pid <= 0 || qe_get_ticks() - start > kPidWaitMs) {
      linkc_log("can't start QeComm");
      end_set_up();
    }
    tsleep(10);
  }
  while (linkc_comm_alive() && !(comm_load(record->flags) & (kCommConnected | kCommStopRequest))) tsleep(10);
  if (modem_init && fifo_used_bounded(comm_fifo1(record), kCommFifo1Capacity) > 0) {
    char text[kMessagePeek + 1] = {};
    fifo_read_bounded(comm_fifo1(record), kCommFifo1Capacity, text, kMessagePeek);
    const char* failure = nullptr;
    if (memmem(text, sizeof text - 1, kCommModemInitFailed, sizeof kCommModemInitFailed - 1))
      failure = "modem initialization failed";
    else if (memmem(text, sizeof text - 1, kCommOpenError, sizeof kCommOpenError - 1))
      linkc_log("can't open interface %s, errno=%d", port, int(comm_load(record->last_error)));
    else if (memmem(text, sizeof text - 1, kCommInitFailed, sizeof kCommInitFailed - 1))
      linkc_log("can't initialize interface %s, errno=%d", port, int(comm_load(record->last_error)));
    else
      return 0;
    if (failure) linkc_log("%s", failure);
    end_set_up();
  }
  if (!linkc_comm_alive() || (comm_load(record->flags) & kCommStopRequest)) {
    linkc_log("user hangup");
    comm_store(record->state, kCommHangingUp);
    tsleep(kHangUpWaitMs / 10);
    end_set_up();
  }
  return 0;
}

}  // namespace qe::link
