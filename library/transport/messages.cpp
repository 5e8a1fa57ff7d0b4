// Message slots: a free task entry lent out as a shared buffer of D bytes.
#include "library/transport/messages.h"

#include <algorithm>
#include <cstring>

#include "library/transport/api_area.h"
#include "library/transport/client_state.h"
#include "library/core/fifo.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/trace/trace.h"
#include "library/trace/trace_internal.h"

namespace qe {
namespace {

constexpr int32_t kIdBit = static_cast<int32_t>(0x80000000u);
constexpr int32_t kHighestId = -3000;  // ids are negative and at most this
constexpr int32_t kFirstSlot = 2;
constexpr int32_t kReserved = 40;      // bytes at the end of the buffer no write reaches
constexpr int kTraceAlloc = 26;
constexpr int kTraceFree = 27;
constexpr int kTraceWrite = 28;
constexpr int kTraceRead = 29;
constexpr char16_t kSlotName[] = u"qe_message";

bool is_slot_name(const task_entry& e) {
  return std::equal(std::begin(kSlotName), std::end(kSlotName), e.name);
}

// The display mutex, held for the lifetime of the guard (when there is one).
class DisplayLock {
 public:
  DisplayLock() {
    const api_comm_offsets& o = api_offsets();
    char* base = api_map().base();
    if (base) lock_ = &reinterpret_cast<qe_fifo_header*>(base + o.offset[QE_OFS_NEW_TASK_FIFO])->lock;
    held_ = lock_ && qe_sem_wait(lock_) > 0;
  }
  ~DisplayLock() {
    if (held_) qe_sem_release(lock_);
  }
  DisplayLock(const DisplayLock&) = delete;
  DisplayLock& operator=(const DisplayLock&) = delete;

 private:
  qe_lock_record* lock_ = nullptr;
  bool held_ = false;
};

int32_t* task_count() {
  char* base = api_map().base();
  return base ? &reinterpret_cast<api_area*>(base)->task_count : nullptr;
}

unsigned char* slot_buffer(int32_t index) {
  auto* m = reinterpret_cast<unsigned char*>(api_task_module(index));
  return m ? m + sizeof(task_module) + qe_sizeof_event() : nullptr;
}

// The slot of a valid id (index from `mask` of the id), else null.
task_entry* slot_of(int32_t id, uint32_t mask, int32_t* index) {
  if (id >= 0 || id > kHighestId) return nullptr;
  task_entry* table = qe_get_task_table();
  int32_t i = static_cast<int32_t>(static_cast<uint32_t>(id) & mask);
  if (!table || i >= qe_get_max_tasks() || !slot_buffer(i)) return nullptr;
  task_entry& e = table[i];
  if (__atomic_load_n(&e.pid, __ATOMIC_ACQUIRE) == -1 || !is_slot_name(e)) return nullptr;
  *index = i;
  return &e;
}

// Who wrote: the own pid (low 24 bits), with the link index for a task served by a link.
int32_t writer_word() {
  ClientState& c = client();
  int32_t pid = (c.own_entry ? c.own_entry->pid : qe_dll_getpid()) & 0xffffff;
  if (!c.own_entry || c.own_entry->link_owner == -1) return pid;
  task_entry* table = qe_get_task_table();
  for (int32_t i = 0; table && i < qe_get_max_tasks(); ++i)
    if (table[i].pid == c.own_entry->link_owner)
      return static_cast<int32_t>(0x80000000u | (static_cast<uint32_t>(i) & 0x7f) << 24 |
                                  static_cast<uint32_t>(pid));
  return pid;
}

// The cut and the checks that reads and writes share; the byte count, or -1.
int32_t checked_length(int32_t id, int32_t offset, int32_t length) {
  int64_t room = int64_t{qe_sizeof_data()} - kReserved - offset;
  int64_t n = std::min<int64_t>(length, room);
  if (id >= 0 || id > kHighestId || offset < 0 || n <= 0) return -1;
  return static_cast<int32_t>(n);
}

void trace_message(int kind, int32_t a, int32_t b = 0, int32_t c = 0) {
  int32_t words[3] = {a, b, c};
  trace_words(kind, nullptr, words, 3);
}

}  // namespace
}  // namespace qe

using namespace qe;

extern "C" {

QE_API int32_t qe_alloc_message(void) {
  task_entry* table = qe_get_task_table();
  if (!table) return -1;
  // Under the display mutex, and claimed by exchanging the pid word, so two
  // programs never take the same slot.
  DisplayLock lock;
  const int32_t own = qe_dll_getpid();
  for (int32_t i = qe_get_max_tasks() - 1; i >= kFirstSlot; --i) {
    task_entry& e = table[i];
    int32_t expected = -1;
    if (!slot_buffer(i) ||
        !__atomic_compare_exchange_n(&e.pid, &expected, own, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
      continue;
    std::memset(e.name, 0, sizeof e.name);
    std::copy(std::begin(kSlotName), std::end(kSlotName), e.name);
    e.display_state = 0;
    e.registration_tick = 0;
    if (int32_t* n = task_count()) __atomic_add_fetch(n, 1, __ATOMIC_ACQ_REL);
    std::memset(slot_buffer(i), 0, static_cast<size_t>(qe_sizeof_data()));
    int32_t id = i | kIdBit;
    trace_message(kTraceAlloc, id);
    return id;
  }
  return -1;
}

QE_API int32_t qe_write_message(int32_t id, const void* data, int32_t offset, int32_t length) {
  int32_t n = checked_length(id, offset, length);
  trace_message(kTraceWrite, id, offset, n);
  int32_t index = -1;
  if (n < 0 || !data || !slot_of(id, 0xffff, &index)) return -1;
  reinterpret_cast<request_header*>(api_task_module(index))->command = writer_word();
  std::memcpy(slot_buffer(index) + offset, data, static_cast<size_t>(n));
  return n;
}

QE_API int32_t qe_read_message(int32_t id, void* buffer, int32_t offset, int32_t length, int32_t* writer) {
  int32_t n = checked_length(id, offset, length);
  trace_message(kTraceRead, id, offset, n);
  int32_t index = -1;
  if (n < 0 || !buffer || !slot_of(id, 0xffff, &index)) return -1;
  std::memcpy(buffer, slot_buffer(index) + offset, static_cast<size_t>(n));
  if (_qe_addr_check(reinterpret_cast<intptr_t>(writer)))
    *writer = reinterpret_cast<request_header*>(api_task_module(index))->command;
  return n;
}

QE_API int32_t qe_free_message(int32_t id) {
  trace_message(kTraceFree, id);
  DisplayLock lock;
  int32_t index = -1;
  task_entry* e = slot_of(id, 0x7fffffff, &index);
  if (!e) return -1;
  std::memset(slot_buffer(index), 0, static_cast<size_t>(qe_sizeof_data()));
  e->name[0] = 0;
  __atomic_store_n(&e->pid, -1, __ATOMIC_RELEASE);
  // The allocation raised the task count; giving the slot back lowers it again.
  if (int32_t* n = task_count(); n && __atomic_load_n(n, __ATOMIC_ACQUIRE) > 0) __atomic_sub_fetch(n, 1, __ATOMIC_ACQ_REL);
  return 1;
}

}  // extern "C"
