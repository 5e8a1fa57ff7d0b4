// The connection state of this process as the connection and the request
// transport share it. One per process, used from one thread.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "library/transport/api_area.h"
#include "qe_export.h"
#include "platform/process.h"

namespace qe {

// Most argument slots a request names (the count word's low byte).
inline constexpr int kMaxSlots = 256;

struct ClientState {
  bool connected = false;
  task_entry* own_entry = nullptr;
  task_module* own_module = nullptr;
  uint8_t* busy = nullptr;  // busy bytes, one per task
  qe_fifo_header* request_fifo = nullptr;
  qe_fifo_header* new_task_fifo = nullptr;
  int32_t* event_status = nullptr;
  task_module* server_module = nullptr;
  answer_word* answer = nullptr;  // behind the own argument area
  int32_t* server_asleep = nullptr;  // area word the server sets before it sleeps

  // Requests: the first header of the module, the header being filled, the
  // header that carries the result, and their argument areas.
  request_header* first = nullptr;
  request_header* current = nullptr;
  request_header* reply = nullptr;
  uint8_t* first_args = nullptr;
  uint8_t* args = nullptr;
  uint8_t* reply_args = nullptr;
  int32_t queued = 0;  // bytes taken by queued requests
  // The caller's values of the current request's slots: pointers stay whole
  // here while the shared slots hold 32 bits.
  std::array<intptr_t, kMaxSlots> shadow{};

  bool debug = false;  // "-debug": every request on its own
  bool alloc_stats = false;  // "-alloc"
  uint32_t stats_tick = 0;
  int nesting = 0;
  int remote_mode = 0;
  int expert_mode = 0;
  std::string task_name;  // argv[0] as registered
  // The server: the process that created the area, as found when connecting.
  platform::ProcessIdentity server;
};

ClientState& client();

// Size D of an argument area; 0 when not connected.
int32_t data_size();
// One past the end of the own module's argument area.
uint8_t* args_end();
// Pseudo address of a byte of the own module; 0 outside the area.
int32_t to_server(const void* p, size_t len = 0);
// The own address behind a pseudo address of `len` bytes inside the own argument area; null outside.
void* from_server(int64_t address, size_t len);

// Ends the program as a fatal failure: the message is printed first. Exit
// codes above 255 end as code & 0xff (257 as 1).
[[noreturn]] void fatal_exit(int code);

// The server lives: the process that created the area (pid and start time),
// never judged from a word of the table that clients can write.
bool server_alive();
// Names the server of the attached area (the server names itself).
QE_API void set_server_identity(const platform::ProcessIdentity& server);
// The server's process id for messages (entry 0's only when not connected).
int32_t server_pid();

}  // namespace qe
