// QeLinkS's frame layer: its link buffers and statistics, the writer of
// answer, event, request and chunk frames, the next-command loop, and the
// field readers and writers on frame bodies. One link per process.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "link/frames/frame_fields.h"
#include "link/frames/frame_format.h"
#include "link/serial/comm_memory.h"

namespace qe::link {

inline constexpr long kStationTcpBuffer = 61000;
inline constexpr long kStationMinReceive = 100000;
inline constexpr long kStationSlice = 50000;
inline constexpr long kStationRawSlice = 8192;
inline constexpr uint32_t kKeepAliveMs = 5000;
inline constexpr uint32_t kSerialSilenceMs = 10000;
inline constexpr int kFatalDecompress = 9;
inline constexpr int kFatalPoll = 14;
inline constexpr int kFatalServerGone = 15;

struct LinksStats {
  long received = 0;
  long sent = 0;
  long frames = 0;
  uint32_t last_received_ms = 0;
  uint32_t last_write_ms = 0;
  long receive_rate = 0;  // serial link: of the last frame over 100 bytes
  int32_t timeouts = 0, crc_errors = 0;  // QeComm's counters as reported
};

struct LinksLink {
  int recv_socket = -1;  // both -1 on a serial link
  int send_socket = -1;
  CommLinkRecord* comm = nullptr;
  bool compress = false;  // "-c=on"; always on a serial link
  bool debug = false;
  bool swap = false;  // the object server writes the other order
  bool new_numbering = true;  // the object server's reply flags hold bit 28
  bool measuring = false;  // the link's response time is measured
  int32_t own_index = 0;  // QeLinkS's own task index
  long chunk = kStationSlice;

  FrameBuilder out{kStationTcpBuffer};  // its capacity is B
  std::vector<uint8_t> receive;
  FrameCursor in;
  std::vector<uint8_t> scratch;  // B + 1 bytes

  int32_t last_sender = -1;
  int32_t result = 0;  // the proxy task's result word
  std::array<int32_t, 64> values{}; // the answer value array
  bool sending = false, executing = false, serving = false, transfer = false;
  bool nested = false;  // a read inside another: poll only
  bool shutting_down = false;
  bool in_frame = false;  // a frame's first byte has arrived
  int stall_ms = kFrameStallMs;  // silence that fails a begun frame
  uint32_t first_keep_alive_ms = 0;
  LinksStats stats;
};

LinksLink& links();
// `data_area`: the library's data-area size, which sizes a serial link's buffers.
void links_setup(int recv_socket, int send_socket, CommLinkRecord* comm, long data_area = 0);

void links_send_frame(int32_t command, int task_index, const void* data, long length, int32_t more);
// The same with the task word given: for a task whose entry is gone.
void links_send_frame_as(int32_t command, int32_t task_word, int task_index, const void* data, long length,
                         int32_t more);
long links_compress_body(const uint8_t* body, long length);
long links_decompress_body();
int32_t links_next_command(int32_t* task_word, int32_t mode);
long links_receive_frame(uint8_t* buffer, long n);

uint32_t links_get_u32();
int64_t links_peek_u32();
int32_t links_get_u16();
int32_t links_get_u8();
long links_get_bytes(void* address, long n);
long links_get_text16(char16_t* buffer, long capacity);
long links_get_text8(char* buffer, long capacity);
long links_get_text8_wide(char16_t* buffer, long capacity);

void links_put_bytes(const void* data, long n);
void links_put_text16(const char16_t* text, long n);
void links_put_u16_array(const uint16_t* units, long n);
void links_put_values(long n);

long links_input_pending(int socket);
long links_socket_recv(int socket, void* buffer, long n);
long links_read_exact(int socket, void* buffer, long n, bool wait);
long links_read_link(int socket, void* buffer, long n);
long links_read_timed(int socket, void* buffer, long n, long milliseconds);
long links_socket_send(int socket, const void* data, long n);
long links_write_raw(int socket, const void* data, long n);

}  // namespace qe::link
