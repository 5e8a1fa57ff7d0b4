// The server's side of the shared API area "qeapi": creating it and finding
// its parts. Stored "addresses" are pseudo addresses (QE_PSEUDO_BASE + offset).
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/transport/api_area.h"

namespace qe {

inline constexpr int32_t kDataSize = 4000;      // argument and bulk area per task
inline constexpr int32_t kEventRecord = 48;     // one raw_event
inline constexpr int32_t kServerFifoOffset = 2000;

// The sizes the server laid the area out with. Clients can write the header
// words that hold them; the server never reads its bounds back from there.
struct AreaBounds {
  int32_t tasks = 0;       // T
  int32_t data_size = 0;   // D
  int32_t event_size = 0;  // E
};

// The area as this server mapped it.
class ServerArea {
 public:
  bool attached() const { return base_ != nullptr; }
  void attach(char* base, size_t size, const api_comm_offsets& ofs, const AreaBounds& bounds);
  void detach();

  char* base() const { return base_; }
  size_t size() const { return size_; }
  const api_comm_offsets& offsets() const { return ofs_; }
  int32_t tasks() const { return bounds_.tasks; }
  int32_t data_size() const { return bounds_.data_size; }
  int32_t event_size() const { return bounds_.event_size; }
  int32_t module_size() const { return ofs_.offset[QE_OFS_MODULE_SIZE]; }
  // Capacities of the shared fifos, and the bytes of one bulk chunk.
  int32_t request_fifo_capacity() const { return 4 * bounds_.tasks; }
  int32_t new_task_fifo_capacity() const {
    return static_cast<int32_t>(sizeof(registration_record)) * bounds_.tasks;
  }
  int32_t chunk_size() const { return bounds_.data_size - 176; }

  api_area* header() const { return reinterpret_cast<api_area*>(base_); }
  task_entry* entry(int32_t i) const;              // null outside 0..T-1
  task_module* module(int32_t i) const;            // null outside 0..T-1
  char* arguments(int32_t i) const;                // module i's argument area (D bytes)
  answer_word* answer(int32_t i) const;            // behind it, null outside 0..T-1
  task_module* server_module() const { return at<task_module>(QE_OFS_SERVER_MODULE); }
  int32_t* event_status() const { return at<int32_t>(QE_OFS_EVENT_STATUS); }
  uint8_t* busy() const { return at<uint8_t>(QE_OFS_BUSY_BYTES); }
  qe_fifo_header* request_fifo() const { return at<qe_fifo_header>(QE_OFS_REQUEST_FIFO); }
  qe_fifo_header* new_task_fifo() const { return at<qe_fifo_header>(QE_OFS_NEW_TASK_FIFO); }
  int32_t* ready_word() const { return at<int32_t>(QE_OFS_READY); }
  int32_t* asleep_word() const { return at<int32_t>(QE_OFS_SERVER_ASLEEP); }
  int32_t* answer_words() const { return at<int32_t>(QE_OFS_ANSWER_WORDS); }
  int32_t* semaphore_record() const {
    return reinterpret_cast<int32_t*>(base_ + QE_SERVER_SEMAPHORE_OFFSET);
  }

  // Pseudo address of a place inside the area.
  int32_t pseudo(const void* p) const;

 private:
  template <typename T>
  T* at(int index) const {
    return base_ ? reinterpret_cast<T*>(base_ + ofs_.offset[index]) : nullptr;
  }
  char* base_ = nullptr;
  size_t size_ = 0;
  api_comm_offsets ofs_{};
  AreaBounds bounds_{};
};

ServerArea& server_area();

// Builds "qeapi" (or ends the process: another server runs, or no area).
int create_api_area(int argc, char** argv);
// Prepares slot i's module afresh; returns it.
task_module* init_task_api_rec(int32_t i);
task_module* task_module_addr(int32_t i);
void activate_api_protocol(int argc, char** argv);
// "-l=" given to a second server of the display: the running one takes the language.
void forward_language_option(int argc, char** argv);
bool is_message_task(const task_entry& e);

// Re-initialises what clients damaged of the server's own records: the
// header's layout words, the semaphore record and the shared fifos whose headers disagree with the
// server's layout (a capacity other than the server's, counts outside it).
// The number repaired.
int repair_shared_fifos();

// 8-bit form of an entry's 16-bit name (low bytes), at most 127 characters.
void entry_name(const task_entry& e, char* out, size_t n);
bool entry_name_is(const task_entry& e, const char* name);

}  // namespace qe
