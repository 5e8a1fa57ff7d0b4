// QeComm's start, relay loop and end. The link program prepared the memory
// "QeComm.<port>"; QeComm owns the port and moves bytes between the line and
// the memory's two fifos until either side ends the link.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/files/files.h"
#include "library/files/files_internal.h"
#include "library/files/serial.h"
#include "library/trace/trace.h"
#include "link/serial/comm_engine.h"
#include "link/serial/comm_program.h"
#include "platform/clock.h"

namespace qe::link {
namespace {

constexpr char kKillMarker[] = "KILLKILLKILLKILL";
constexpr int kModemOkMs = 3000;
constexpr int kDialMs = 60000;
constexpr int kFifoWaitMs = 64;
constexpr int kLoopSleepMs = 20;

enum ModemMode { kDirect = 0, kModemReady = 1, kModemFailed = 2 };

// A command field of the record, terminated here whatever the record holds.
struct Field {
  explicit Field(const char (&text)[128]) {
    std::memcpy(value, text, sizeof value - 1);
    value[sizeof value - 1] = 0;
  }
  char value[128];
};

struct Comm {
  CommLinkRecord* record = nullptr;
  intptr_t handle = 0;
  int id = -1;
  CommEngine e;
  ModemMode modem = kDirect;
  bool wait_for_call = false;
};

// A text and its terminator into fifo 1, as the link program reads them.
void say(CommLinkRecord* r, const char* text) {
  fifo_write_bounded(comm_fifo1(r), kCommFifo1Capacity, text, long(std::strlen(text) + 1));
}

void set_status_text(CommLinkRecord* r, const char* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < std::size(r->status_text); ++i) r->status_text[i] = char16_t(static_cast<unsigned char>(text[i]));
  r->status_text[i] = 0;
}

void detach(Comm& c) {
  if (c.record) munlink(c.record, c.handle);
  c.record = nullptr;
}

// End of the link with result r: 0 quiet (handshake timed out), 1 the link
// program or the user ended it, 2 the modem failed.
int finish(Comm& c, int r) {
  CommLinkRecord* rec = c.record;
  if (comm_load(rec->state) == kCommHandshake) comm_set_state(c.e, kCommIdle);
  comm_store(rec->comm_pid, -1);
  comm_store(rec->flags, comm_load(rec->flags) & ~(kCommStopRequest | kCommConnected));
  if (r != 0) {
    comm_write_bytes(c.e, kCommKillString, long(std::strlen(kCommKillString)));
    if (c.modem != kDirect) {
      // A failed call keeps its state and text for the link program and the
      // monitor: the hang-up is housekeeping.
      const int32_t state = comm_load(rec->state);
      char16_t text[std::size(rec->status_text)];
      std::memcpy(text, rec->status_text, sizeof text);
      comm_hang_up(c.e, Field(rec->hang_up).value);
      if (r == 2) {
        comm_store(rec->state, state);
        std::memcpy(rec->status_text, text, sizeof text);
      }
    } else {
      comm_set_state(c.e, kCommDirectEnded);
    }
  }
  if (r == 1) detach(c);
  // What still waits on the port is of no use to anyone.
  unsigned char sink[256];
  while (c.e.port->waiting() > 0 && c.e.port->read(sink, sizeof sink) > 0) {}
  qe_close(c.id);
  return 0;
}

const char* find_fifo_argument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "-fifo=", 6) == 0) return argv[i][6] == '/' ? argv[i] + 7 : argv[i] + 6;
  return nullptr;
}

// The API protocol needs a connection; QeComm never starts a server for it.
void connect_for_protocol(int argc, char** argv) {
  bool log = false;
  for (int i = 1; i < argc; ++i) log = log || std::strcmp(argv[i], "-log") == 0;
  if (!log) return;
  std::vector<char*> words(argv, argv + argc);
  static char attach_only[] = "-displaylink";
  words.push_back(attach_only);
  words.push_back(nullptr);
  if (qe_init_appl(int(words.size()) - 1, words.data()) >= 0) qe_enable_proto(1);
}

// Step 6: the modem takes its init command, once more after a hang-up.
bool init_modem(Comm& c, char* answer) {
  CommLinkRecord* r = c.record;
  const int32_t pid = comm_load(r->link_pid);
  const Field init(r->modem_init), hang_up(r->hang_up);
  comm_set_state(c.e, kCommModemInit);
  comm_modem_command(c.e, init.value);
  if (comm_modem_answer(c.e, answer, pid, -kModemOkMs) == 1) return true;
  comm_hang_up(c.e, hang_up.value);
  comm_modem_answer(c.e, answer, pid, kModemOkMs);
  comm_modem_command(c.e, init.value);
  return comm_modem_answer(c.e, answer, pid, -kModemOkMs) == 1;
}

// Step 7: 2 when the call failed, else 0 with the line up.
int dial(Comm& c, char* answer) {
  CommLinkRecord* r = c.record;
  const int32_t pid = comm_load(r->link_pid);
  comm_set_state(c.e, kCommDialing);
  comm_modem_command(c.e, Field(r->dial).value);
  const uint32_t start = c.e.port->now_ms();
  bool connected = false;
  for (;;) {
    const uint32_t passed = c.e.port->now_ms() - start;
    if (passed >= uint32_t(kDialMs)) break;
    const int got = comm_modem_answer(c.e, answer, pid, int(kDialMs - passed));
    if (got == 1 && std::strstr(answer, "CONNECT")) {
      connected = true;
      break;
    }
    bool failed = got != 1;
    for (const char* word : {"NO CARRIER", "ERROR", "NO DIAL TONE", "BUSY", "NO ANSWER"})
      failed = failed || std::strstr(answer, word);
    if (!failed) continue;
    if (got != 1 && c.e.port->now_ms() - start >= uint32_t(kDialMs)) break;
    comm_set_state(c.e, kCommIdle);
    set_status_text(r, answer);
    say(r, answer);
    return 2;
  }
  if (!connected) {
    comm_set_state(c.e, kCommTimeout);
    say(r, kCommDialTimeout);
    return 2;
  }
  comm_set_state(c.e, kCommIdle);
  set_status_text(r, answer);
  say(r, answer);
  const char* p = std::strstr(answer, "CONNECT") + 7;
  while (*p == ' ') ++p;
  long rate = 0;
  for (; *p >= '0' && *p <= '9' && rate < 100000000; ++p) rate = rate * 10 + (*p - '0');
  if (rate > 0) comm_store(r->baud_rate, int32_t(rate));
  while (fifo_used_bounded(comm_fifo1(r), kCommFifo1Capacity) > 0 && comm_check_alive(c.e, pid) != -1)
    c.e.port->sleep_ms(kFifoWaitMs);
  char text[40];
  std::snprintf(text, sizeof text, kCommBaudRateFormat, rate);
  say(r, text);
  return 0;
}

// Step 8: 1 when the wait ended without a call.
int answer_call(Comm& c, char* answer) {
  comm_set_state(c.e, kCommAwaitingCall);
  const int32_t pid = comm_load(c.record->link_pid);
  for (;;) {
    if (comm_modem_answer(c.e, answer, pid, 0) != 1) return 1;
    if (std::strstr(answer, "CONNECT")) return 0;
  }
}

// The relay loop; its result ends the link. kCommRestartHandshake asks for a
// new handshake.
int relay(Comm& c) {
  CommEngine& e = c.e;
  CommLinkRecord* r = c.record;
  std::vector<unsigned char> receive(kCommBlockBuffer), send(kCommMaxBlock);
  bool told_waiting = false;
  for (;;) {
    qe_fifo_header* fifo2 = comm_fifo2(r);
    const bool idle = fifo_used_bounded(fifo2, kCommFifo2Capacity) <= 0 && comm_pump(e) < 0;
    if (idle && !told_waiting) {
      comm_proto("%c%sWaiting ...", QE_PROTO_ENTRY, e.icons[kCommIconWaiting]);
      told_waiting = true;
    }
    while (comm_pump(e) < 0) {
      comm_poll(e, -1, 0);
      if (comm_pump(e) >= 0) break;
      const bool empty = fifo_used_bounded(fifo2, kCommFifo2Capacity) <= 0;
      if (empty && !comm_link_alive(e)) return 1;
      if (comm_stop_requested(e)) return 1;
      if (!empty) break;
      if (!e.modem && comm_test_alive(e) < 0) {
        comm_store(r->flags, comm_load(r->flags) | kCommStopRequest);
        return 1;
      }
    }
    if (comm_stop_requested(e)) return 1;
    if (told_waiting) {
      comm_proto("%cdone", QE_PROTO_EXIT);
      told_waiting = false;
    }
    const int waiting = std::max(comm_pump(e), 0);
    if (waiting == 0 || (waiting < 3 && !e.awaiting_ready)) {
      const long n = fifo_read_bounded(fifo2, kCommFifo2Capacity, send.data(), kCommMaxBlock);
      if (n > 0) {
        comm_proto("%c%s Sending", QE_PROTO_ENTRY, e.icons[kCommIconSending]);
        if (n == 16 && std::memcmp(send.data(), kKillMarker, 16) == 0) return 1;
        comm_send_block(e, send.data(), n, true);
        comm_proto("%cSend done", QE_PROTO_EXIT);
        continue;
      }
      comm_poll(e, kLoopSleepMs, 0);
      if (comm_load(r->link_pid) != -1 && !comm_link_alive(e)) return 1;
      continue;
    }
    comm_proto("%c%s Receiving", QE_PROTO_ENTRY, e.icons[kCommIconReceiving]);
    const long n = comm_receive(e, receive.data());
    if (n == kCommRestartHandshake) return kCommRestartHandshake;
    if (n > 0)
      comm_proto("%c%s Send data to server", QE_PROTO_EXIT, e.icons[kCommIconDelivered]);
    else
      comm_proto("%c%s Receiced TEST-ALIVE", QE_PROTO_EXIT, e.colour);
  }
}

}  // namespace

int comm_main(int argc, char** argv) {
  errno = 0;
  static char name[] = "QeComm";
  if (argc > 0) argv[0] = name;
  connect_for_protocol(argc, argv);

  Comm c;
  const char* memory = find_fifo_argument(argc, argv);
  char full[QE_MODULE_NAME_MAX + 1] = {};
  if (memory && qe_make_modul_name(memory, full, nullptr) == 0 &&
      registered_module_size(full) == size_t(kCommMemorySize)) {
    void* view = modlink(full, 0, &c.handle);
    if (view != QE_MODULE_FAILED) c.record = static_cast<CommLinkRecord*>(view);
  }
  if (!c.record) {
    std::printf("QeComm: can't open datamodul %s\n", memory ? memory : "");
    std::fflush(stdout);
    return 0;
  }
  CommLinkRecord* r = c.record;
  comm_store(r->version, kCommVersion);
  comm_store(r->connection_start, int32_t(platform::ticks_ms()));
  comm_store(r->comm_pid, qe_dll_getpid());
  comm_store(r->flags, comm_load(r->flags) & ~(kCommStopRequest | kCommConnected));

  char port_name[sizeof r->port_name];
  std::memcpy(port_name, r->port_name, sizeof port_name);
  port_name[sizeof port_name - 1] = 0;
  c.id = qe_openA(port_name, 0x600);
  const std::optional<int> handle = c.id < 0 ? std::nullopt : checked_handle(c.id, "qe_openA");
  if (!handle) {
    const int error = errno ? errno : ENOENT;
    errno = error;
    std::printf("QeComm: can't open %s, %s\n", port_name, comm_error_text());
    std::fflush(stdout);
    comm_store(r->last_error, error);
    say(r, kCommOpenError);
    comm_store(r->comm_pid, -1);
    detach(c);
    return 0;
  }
  SerialCommPort port(c.id, *handle, r);
  comm_engine_init(c.e, &port, r);
  comm_link_alive(c.e);  // notes the link program's start

  const bool modem_set = r->modem_init[0] != 0;
  const int32_t baud = comm_load(r->baud_rate), parity = comm_load(r->parity), stop = comm_load(r->stop_bits),
                size = comm_load(r->byte_size);
  qe_write_protoA("%cqe_interface_init(path=%ld,baud=%d,parity=%d,stopbits=%d,bytesize=%d)", QE_PROTO_ENTRY,
                  long(c.id), int(baud), int(parity), int(stop), int(size));
  errno = 0;
  if (qe_interface_init(c.id, baud, 1, parity, stop, size, modem_set ? comm_load(r->handshake) : 0) == -1) {
    const int error = errno ? errno : EINVAL;
    comm_store(r->last_error, error);
    qe_write_protoA("%creturn -1, errno=%d", QE_PROTO_EXIT, error);
    say(r, kCommInitFailed);
    comm_store(r->comm_pid, -1);
    qe_close(c.id);
    detach(c);
    return 0;
  }
  qe_write_protoA("%creturn 1", QE_PROTO_EXIT);

  char answer[kCommAnswerBuffer] = {};
  if (modem_set) {
    if (!init_modem(c, answer)) {
      comm_set_state(c.e, kCommModemNoOk);
      say(r, kCommModemInitFailed);
      c.modem = kModemFailed;
      return finish(c, 2);
    }
    c.modem = kModemReady;
    c.e.modem = true;
    c.e.base_wait = kCommModemWait;
    for (int i = 1; i < argc; ++i) c.wait_for_call = c.wait_for_call || std::strcmp(argv[i], "-wait") == 0;
    if (c.wait_for_call) {
      if (answer_call(c, answer) != 0) return finish(c, 1);
    } else if (r->dial[0]) {
      if (dial(c, answer) != 0) return finish(c, 2);
    }
  }
  for (;;) {
    if (c.modem == kDirect) {
      const int shake = comm_wait_for_connection(c.e);
      if (shake != kCommLinkUp) return finish(c, shake);
    }
    comm_connected_phase(c.e);
    const int result = relay(c);
    if (result != kCommRestartHandshake) return finish(c, result);
  }
}

}  // namespace qe::link
