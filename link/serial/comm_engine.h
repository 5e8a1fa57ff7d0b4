// One end of the serial block link: blocks with checksums and answers,
// repeats, resynchronisation, the connection handshake and the test of an
// idle line. Both ends run this same code; neither is master. QeComm owns one
// engine per port and relays between it and the fifos of "QeComm.<port>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/serial/comm_memory.h"

namespace qe::link {

// The line and the clock the engine runs on: the serial port in QeComm, a
// scripted line on a fake clock in tests and the fuzz harness.
class CommPort {
 public:
  virtual ~CommPort() = default;
  // Bytes waiting to be read, 0 when none.
  virtual int waiting() = 0;
  // One read of up to n waiting bytes; -1 on failure.
  virtual int read(void* buffer, int n) = 0;
  // One write; the bytes written, 0 after a failure (errno set).
  virtual int write(const void* bytes, int n) = 0;
  // Applies a handshake (0 none, 1 XON/XOFF, 2 hardware) to the line; false when refused.
  virtual bool set_handshake(int handshake) = 0;
  virtual uint32_t now_ms() = 0;
  virtual void sleep_ms(int ms) = 0;
};

// A serial port opened with qec_open (or a library file id of one), on the
// system clock.
class SerialCommPort : public CommPort {
 public:
  // `id`: the library's file id for qe_interface_init, `handle` its descriptor.
  SerialCommPort(int id, int handle, const CommLinkRecord* record) : id_(id), handle_(handle), record_(record) {}
  int waiting() override;
  int read(void* buffer, int n) override;
  int write(const void* bytes, int n) override;
  bool set_handshake(int handshake) override;
  uint32_t now_ms() override;
  void sleep_ms(int ms) override;

 private:
  int id_, handle_;
  const CommLinkRecord* record_;
};

inline constexpr int kCommMaxBlock = 10000;       // what fifo 2 holds
inline constexpr int kCommBlockBuffer = 11000;    // what fifo 1 holds
inline constexpr int kCommReceiveQueue = 10000;
inline constexpr int kCommDirectWait = 500;       // answer base wait on a direct line
inline constexpr int kCommModemWait = 2000;       // after a modem took its init command
inline constexpr int kCommHeaderCharMs = 3000;
inline constexpr int kCommLateMs = 1500;
inline constexpr int kCommAskMs = 3000;
inline constexpr int kCommMaxAsks = 10;           // more ends the link
inline constexpr int kCommMaxDepth = 10;          // resends of one block
inline constexpr int kCommMaxDamaged = 4;
inline constexpr int kCommResyncMs = 3000;
inline constexpr int kCommResyncTimes = 10;
inline constexpr int kCommIdleTestMs = 10000;
inline constexpr int kCommAliveCheckMs = 100;
inline constexpr int kCommWriteChunk = 10;
inline constexpr int kCommWriteFailures = 10;
inline constexpr int kCommReadChunk = 100;
inline constexpr char kCommKillString[] = "NYCK_SNDX_YDI";

// What comm_wait_for_connection returns.
inline constexpr int kCommLinkUp = -1;
inline constexpr int kCommHandshakeTimeout = 0;
inline constexpr int kCommHandshakeGone = 1;

// What comm_receive returns besides a block's size.
inline constexpr int kCommNoBlock = -1;
inline constexpr int kCommRestartHandshake = -2;

struct CommEngine {
  CommPort* port = nullptr;
  CommLinkRecord* record = nullptr;
  // Ends the process with a status and never returns. Tests and the fuzz
  // harness put their own here.
  void (*end)(int status) = nullptr;

  std::vector<unsigned char> queue;  // receive queue, front at `head`
  size_t head = 0;
  bool not_yet_connected = true;
  bool awaiting_ready = true;
  bool modem = false;
  int base_wait = kCommDirectWait;
  bool acked_form = true;  // of the last header read
  int last_result = 0;
  int send_depth = 0;
  int answer_waits = 0;
  bool testing_line = false;
  // A block sent while a block of the peer is read; its answer is awaited
  // once the read is over.
  bool reading = false;
  bool sent_while_reading = false;
  std::vector<unsigned char> read_send;
  uint32_t read_send_at = 0;
  // The kill string: matched only outside block data.
  bool match_kill = true;
  size_t kill_index = 0;
  bool kill_seen = false;
  uint32_t last_block = 0;
  uint32_t last_alive_check = 0;
  bool link_alive = true;
  // The link program as first seen: a pid reused by a later process counts
  // as gone.
  int32_t watched_pid = -1;
  uint64_t watched_start = 0;
  std::vector<unsigned char> overflow;  // in front of fifo 1
  // XON/XOFF: 0x10, 0x11 and 0x13 travel as 0x10 followed by 0, 1 or 2.
  bool stuffing = false;
  bool escape_pending = false;
  int last_error = 0;  // errno of the last failed line operation
  // Prefixes of protocol lines: the colour of trouble, and the icons.
  char colour[8] = {};
  char icons[4][12] = {};
};

// Icons of the protocol lines.
enum CommIcon { kCommIconReceiving, kCommIconSending, kCommIconWaiting, kCommIconDelivered };

// Held bytes beyond this end the link ("bytes lost"): a link program that
// stopped reading must not let the peer fill this process's memory.
inline constexpr size_t kCommMaxHeld = 4 << 20;

// Prepares an engine on a port and an attached record; the exit hook defaults
// to std::exit.
void comm_engine_init(CommEngine& e, CommPort* port, CommLinkRecord* record);

// ---- The line (comm_line.cpp) ----
int comm_pump(CommEngine& e);
long comm_write_bytes(CommEngine& e, const void* data, long n);
long comm_read_bytes(CommEngine& e, void* buffer, long n);
long comm_read_timeout(CommEngine& e, void* buffer, long n, int ms);
size_t comm_queued(const CommEngine& e);
// Drops what waits until `quiet_ms` pass without a byte (at least `min_ms` in all).
void comm_drain(CommEngine& e, int quiet_ms, int min_ms = 0);
void comm_proto(const char* format, ...) __attribute__((format(printf, 1, 2)));
void comm_set_state(CommEngine& e, int32_t state);

// ---- Blocks (comm_blocks.cpp) ----
long comm_send_block(CommEngine& e, const void* data, long len, bool framed);
void comm_wait_ack(CommEngine& e, const void* data, long len, uint32_t sent_at);
// size -1: reads a header and its block into `buffer` (kCommBlockBuffer
// bytes), answers it and delivers a good one; the block's size, or -1 when it
// was rejected. A positive size reads that many raw bytes.
long comm_read_block(CommEngine& e, unsigned char* buffer, long size);
uint32_t comm_read_field(CommEngine& e, const char* name);
void comm_read_header(CommEngine& e, uint32_t* size, uint32_t* crc);
void comm_resync(CommEngine& e);
uint32_t comm_checksum(const void* data, long len);

// ---- The link (comm_link.cpp) ----
int comm_wait_for_connection(CommEngine& e);
// The connected phase: counters cleared, connected flag and start time set.
void comm_connected_phase(CommEngine& e);
// Reads the bytes that lead a block and the block; a delivered block wakes
// the link program. The size, kCommNoBlock, or kCommRestartHandshake.
long comm_receive(CommEngine& e, unsigned char* buffer);
// Tests an idle direct line; 1 when tested, 0 when not due, -1 when stopped.
int comm_test_alive(CommEngine& e);
void comm_deliver(CommEngine& e, const void* data, long len);
[[noreturn]] void comm_reset_connection(CommEngine& e, int code, const char* text);
void comm_update_rate(CommEngine& e, long len, long ms);
// Hands held bytes to fifo 1 and checks (at most every 100 ms) that the link
// program lives; false when it is gone.
bool comm_link_alive(CommEngine& e);
bool comm_stop_requested(const CommEngine& e);

}  // namespace qe::link
