// The serial link's shared memory "QeComm.<port>": the status record that
// QeComm, the link program and the line monitor share, and the two fifos that
// carry the link's byte stream between the link program and QeComm.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "library/transport/api_area.h"

namespace qe::link {

inline constexpr long kCommMemorySize = 21996;
inline constexpr size_t kCommRecordSize = 876;
inline constexpr size_t kCommFifo1Offset = 876;  // QeComm to the link program
inline constexpr int32_t kCommFifo1Capacity = 11000;
inline constexpr size_t kCommFifo2Offset = 11936;  // the link program to QeComm
inline constexpr int32_t kCommFifo2Capacity = 10000;
inline constexpr int32_t kCommVersion = 7406;

// Bits of the flags word.
inline constexpr int32_t kCommStopRequest = 0x1;
inline constexpr int32_t kCommConnected = 0x2;
inline constexpr int32_t kCommLogging = 0x4;

// State codes of the state word.
enum CommState : int32_t {
  kCommIdle = 0, kCommModemInit, kCommModemNoOk, kCommDialing, kCommTimeout, kCommDirectEnded, kCommHangingUp,
  kCommResetUnexpected, kCommResetReadFailed, kCommResetResendFailed, kCommResetHangupMessage,
  kCommResetNoResponse, kCommResetHeader, kCommResetBytesLost, kCommResetCrc, kCommLoginDialog, kCommPreparing,
  kCommStartFailed, kCommUserCancelled, kCommTransferRunning, kCommAskedAgain, kCommAnswerLate, kCommHandshake,
  kCommAwaitingCall,
};

// Texts QeComm writes into fifo 1 before the connection (terminator included).
inline constexpr char kCommOpenError[] = "OPEN ERROR";
inline constexpr char kCommInitFailed[] = "INIT FAILED";
inline constexpr char kCommModemInitFailed[] = "MODEM INIT";
inline constexpr char kCommDialTimeout[] = "TIMEOUT";
inline constexpr char kCommBaudRateFormat[] = "BAUDRATE=%ld;";

// Three processes write this record without a common lock; every word goes
// through comm_load/comm_store (relaxed atomics) so that torn values cannot
// arise and the compiler cannot cache them.
struct CommLinkRecord {
  char port_name[128];
  char16_t status_text[128];
  char modem_init[128];
  char dial[128];
  char hang_up[128];
  int32_t version;
  int32_t state;
  int32_t flags;
  int32_t reserved0;
  int32_t comm_pid;
  int32_t link_pid;
  int32_t connection_start;  // ms tick, compared modulo 2^32
  int32_t reserved1;
  int32_t baud_rate;
  int32_t transfer_rate;
  int32_t short_block_ms;
  int32_t handshake;
  int32_t parity;
  int32_t stop_bits;
  int32_t byte_size;
  int32_t bytes_sent;
  int32_t bytes_received;
  int32_t blocks_acked;
  int32_t blocks_received;
  int32_t last_error;  // errno of a failed open or line set-up
  int32_t bad_blocks;
  int32_t repeats;
  int32_t write_failures;
  int32_t read_failures;
  int32_t held_bytes;
  int32_t transfer_size;
  int32_t transfer_progress;
};

static_assert(sizeof(CommLinkRecord) == kCommRecordSize);
#define COMM_AT(field, offset) static_assert(offsetof(CommLinkRecord, field) == offset)
COMM_AT(port_name, 0); COMM_AT(status_text, 128); COMM_AT(modem_init, 384); COMM_AT(dial, 512);
COMM_AT(hang_up, 640); COMM_AT(version, 768); COMM_AT(state, 772); COMM_AT(flags, 776);
COMM_AT(reserved0, 780); COMM_AT(comm_pid, 784); COMM_AT(link_pid, 788); COMM_AT(connection_start, 792);
COMM_AT(reserved1, 796); COMM_AT(baud_rate, 800); COMM_AT(transfer_rate, 804); COMM_AT(short_block_ms, 808);
COMM_AT(handshake, 812); COMM_AT(parity, 816); COMM_AT(stop_bits, 820); COMM_AT(byte_size, 824);
COMM_AT(bytes_sent, 828); COMM_AT(bytes_received, 832); COMM_AT(blocks_acked, 836);
COMM_AT(blocks_received, 840); COMM_AT(last_error, 844); COMM_AT(bad_blocks, 848); COMM_AT(repeats, 852);
COMM_AT(write_failures, 856); COMM_AT(read_failures, 860); COMM_AT(held_bytes, 864);
COMM_AT(transfer_size, 868); COMM_AT(transfer_progress, 872);
#undef COMM_AT
static_assert(kCommFifo1Offset + QE_FIFO_HEADER_SIZE + kCommFifo1Capacity == kCommFifo2Offset);
static_assert(kCommFifo2Offset + QE_FIFO_HEADER_SIZE + kCommFifo2Capacity == kCommMemorySize);
static_assert(std::atomic_ref<int32_t>::required_alignment <= alignof(int32_t));

inline int32_t comm_load(const int32_t& word) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load(std::memory_order_relaxed);
}
inline void comm_store(int32_t& word, int32_t value) {
  std::atomic_ref<int32_t>(word).store(value, std::memory_order_relaxed);
}

// What the creator writes into the record.
struct CommSettings {
  const char* port = "";  // "COM1", "/dev/ttyS0"
  const char* modem_init = "";  // surrounding quotes are removed
  const char* dial = "";
  const char* hang_up = "";
  int32_t baud_rate = 9600;
  int32_t handshake = 0;
  int32_t parity = 0;
  int32_t stop_bits = 0;
  int32_t byte_size = 8;
  bool logging = false;
};

// "QeComm.<port>" without the port's leading "/"; false when it does not fit.
bool comm_memory_name(const char* port, char* out, size_t size);

// Opens or creates the memory of a port and prepares it for a new link: the
// record cleared and filled from `settings`, both fifos emptied with their
// fixed capacities, this process as the link program and no QeComm yet.
// Null when the memory cannot be made.
CommLinkRecord* comm_memory_prepare(const CommSettings& settings);
// Attaches to the memory of a port that another process prepared; null when
// there is none of the right size.
CommLinkRecord* comm_memory_attach(const char* port);

qe_fifo_header* comm_fifo1(CommLinkRecord* record);
qe_fifo_header* comm_fifo2(CommLinkRecord* record);

// Throws away what fifo 1 holds.
void comm_drop_input(CommLinkRecord* record);

// QeComm's process id, or -1 when it does not run; a recorded id whose
// process has ended is replaced by -1.
int32_t comm_running_pid(CommLinkRecord* record);

}  // namespace qe::link
