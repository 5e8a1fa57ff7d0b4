#include "link/serial/comm_memory.h"

#include <cstdio>
#include <cstring>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"

namespace qe::link {
namespace {

auto* bytes(CommLinkRecord* record) { return reinterpret_cast<unsigned char*>(record); }

// Copies a setting into a 128-byte field, without the quotes a settings file
// may put around a modem command.
void fill_text(char (&field)[128], const char* text, bool unquote) {
  std::memset(field, 0, sizeof field);
  if (!text) return;
  size_t n = std::strlen(text);
  if (unquote && n >= 2 && text[0] == '"' && text[n - 1] == '"') {
    ++text;
    n -= 2;
  }
  std::memcpy(field, text, n < sizeof field ? n : sizeof field - 1);
}

}  // namespace

bool comm_memory_name(const char* port, char* out, size_t size) {
  if (!port || !out) return false;
  if (*port == '/') ++port;
  const int n = std::snprintf(out, size, "QeComm.%s", port);
  return n > 0 && size_t(n) < size && n <= QE_MODULE_NAME_MAX;
}

CommLinkRecord* comm_memory_attach(const char* port) {
  char name[QE_MODULE_NAME_MAX + 1];
  if (!comm_memory_name(port, name, sizeof name)) return nullptr;
  char full[QE_MODULE_NAME_MAX + 1];
  if (qe_make_modul_name(name, full, nullptr) != 0) return nullptr;
  if (registered_module_size(full) != size_t(kCommMemorySize)) return nullptr;
  return static_cast<CommLinkRecord*>(qe_shared_memory_open(name));
}

CommLinkRecord* comm_memory_prepare(const CommSettings& s) {
  char name[QE_MODULE_NAME_MAX + 1];
  if (!comm_memory_name(s.port, name, sizeof name)) return nullptr;
  CommLinkRecord* record = comm_memory_attach(s.port);
  if (!record) record = static_cast<CommLinkRecord*>(qe_create_shared_memory(name, kCommMemorySize, QE_MODULE_PLAIN_NAME));
  if (!record) return nullptr;
  std::memset(record, 0, sizeof *record);
  // QeComm finds fifo 2 behind fifo 1's capacity: both are laid out here with
  // the fixed sizes, never with what an old header says.
  qe_fifo_init(comm_fifo1(record), kCommFifo1Capacity);
  qe_fifo_init(comm_fifo2(record), kCommFifo2Capacity);
  fill_text(record->port_name, s.port, false);
  fill_text(record->modem_init, s.modem_init, true);
  fill_text(record->dial, s.dial, true);
  fill_text(record->hang_up, s.hang_up, true);
  comm_store(record->baud_rate, s.baud_rate);
  comm_store(record->handshake, s.handshake);
  comm_store(record->parity, s.parity);
  comm_store(record->stop_bits, s.stop_bits);
  comm_store(record->byte_size, s.byte_size);
  comm_store(record->flags, s.logging ? kCommLogging : 0);
  comm_store(record->comm_pid, -1);
  comm_store(record->link_pid, qe_dll_getpid());
  return record;
}

qe_fifo_header* comm_fifo1(CommLinkRecord* record) {
  return reinterpret_cast<qe_fifo_header*>(bytes(record) + kCommFifo1Offset);
}

qe_fifo_header* comm_fifo2(CommLinkRecord* record) {
  return reinterpret_cast<qe_fifo_header*>(bytes(record) + kCommFifo2Offset);
}

void comm_drop_input(CommLinkRecord* record) {
  char sink[4096];
  while (record && fifo_read_bounded(comm_fifo1(record), kCommFifo1Capacity, sink, sizeof sink) > 0) {}
}

int32_t comm_running_pid(CommLinkRecord* record) {
  const int32_t pid = comm_load(record->comm_pid);
  if (pid == -1) return -1;
  if (pid > 0 && qe_kill(pid, 0) != -1) return pid;
  comm_store(record->comm_pid, -1);
  return -1;
}

}  // namespace qe::link
