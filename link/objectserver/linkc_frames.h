// QeLinkC's frame layer: its link buffers, sending and receiving frames over
// the TCP socket or the serial link's fifos, the next-item loop and the field
// readers on received frames. One link per process.
#pragma once

#include <cstdint>
#include <vector>

#include "link/frames/frame_fields.h"
#include "link/frames/frame_format.h"
#include "link/serial/comm_memory.h"

namespace qe::link {

// Session end codes of the frame layer: the reason in the upper 16 bits,
// bit 0 when the link can no longer carry a farewell.
enum LinkcReason : int {
  kReasonKillCommand = 0x2000000,
  kReasonShortHeader = 0x2010000,
  kReasonKillMarker = 0x2020000,
  kReasonBadHeader = 0x2030000,
  kReasonShortSend = 0x2040000,
  kReasonSendFailed = 0x2050000,
  kReasonReadFailed = 0x20f0000,
  kReasonWriteFailed = 0x2100001,
  kReasonDecompress = 0x2120000,
  kReasonPeerClosed = 0xa0000,
  kReasonCommGone = 0xc0001,
  kReasonBytesLost = 0xd0001,
};

// The send buffer's first 12 bytes: frame header and task word.
inline constexpr long kLinkcSendHead = 12;
inline constexpr long kLinkcMaxSlice = 50000;
inline constexpr long kLinkcRawSlice = 16384;

struct LinkcLink {
  int socket = -1;  // -1: serial link through `comm`
  CommLinkRecord* comm = nullptr;
  bool compress = false;  // the connection request's flag bit 0
  bool debug = false;  // "-debug"
  bool swap = false;  // the station writes the other byte order
  bool new_numbering = true;  // the station's request flags hold bit 28
  long largest_transfer = kLinkcMaxSlice;

  std::vector<uint8_t> send;  // 12 header bytes, then the records
  long write_pos = 0;  // bytes after those 12
  // An empty text just written (its position and units), until the bytes
  // after it show whether the station could read it as a number.
  struct EmptyText {
    long at, units;
  };
  std::vector<EmptyText> empty_texts;
  int32_t task_word = -1;  // of the task the records are sent for

  std::vector<uint8_t> regular;  // the receive buffer of ordinary frames
  std::vector<uint8_t> enlarged;  // in use while a large frame is held
  FrameCursor in;  // the current frame, in one of the two
  std::vector<uint8_t> scratch;  // compression, send-buffer size + 1
  int peeked = -1;  // a header byte taken by the ack wait
  std::vector<uint8_t> saved_frame;  // the unread rest of a frame set aside

  int32_t awaited_answer = -1;  // the forwarder's awaited command
  bool answer_mode = false;
  bool write_failed = false;  // raw writes are given up for good
  bool killed = false;  // the station sent its kill marker
  bool ending = false;  // the session is being shut down
  bool in_frame = false;  // a frame's first byte has arrived
  int stall_ms = kFrameStallMs;  // silence that fails a begun frame
  uint32_t start_ms = 0, last_sent_ms = 0, last_write_ms = 0, last_input_ms = 0;
};

// The process's link; linkc_setup gives it its socket (or serial memory) and
// buffers.
LinkcLink& linkc();
void linkc_setup(int socket, CommLinkRecord* comm, long send_size = 61000, long receive_size = 100000);

// Appends bytes to the records of the send buffer.
void linkc_put(const void* data, long n);
// The text of `units` bytes (one zero unit or byte) just appended is empty.
// The station takes four zero bytes for "no text" and reads on four bytes
// further: when the bytes that follow begin with zeros, the empty text is
// widened to that int32 0 so the fields after it stay where they are.
void linkc_mark_empty_text(long units);
// A record taken back from `at` on takes its empty texts with it.
void linkc_drop_empty_texts_from(long at);
void linkc_put_u32(uint32_t v);

void linkc_send_frame();
long linkc_receive_frame(long n);
int32_t linkc_next_item(int32_t* task_word, int mode);
// Handles a frame whose first byte came where another byte was awaited, with
// the send buffer and the rest of the current frame set aside meanwhile;
// false when the session ended.
bool linkc_take_overtaking_frame(uint8_t first);
long linkc_decompress_body(const uint8_t* body, long length);

uint32_t link_get_u32();
uint32_t link_get_u32_to(uint32_t* address);
int32_t link_get_u16();
long link_get_bytes(void* address, long n);
// Chunk records (216: more flag, data) into `address` until the last one;
// the bytes stored, never more than `capacity`.
long linkc_receive_chunks(void* address, long capacity);

long linkc_socket_send(int socket, const void* data, long n);
long linkc_write_all(int handle, const void* data, long n);
long linkc_read_exact(int handle, void* buffer, long n, int seconds);
long linkc_read_retry(int handle, void* buffer, long n);
long linkc_link_read(int socket, void* buffer, long n);

}  // namespace qe::link
