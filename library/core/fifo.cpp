#include "library/core/fifo.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "library/trace/debug_channel.h"
#include "library/core/heap.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "library/core/signals.h"

namespace qe {

namespace {

// The one handle per process of the display mutex and how often this process
// holds it. Allocated once and never freed: exit handlers may still release.
struct SemState {
  int32_t* server_record = nullptr;
  std::unique_ptr<platform::NamedMutex> handle;
  unsigned cookie = 0;  // names the handle in messages; real handles are process-local
  int hold = 0;
  bool recovered = false;  // this hold began by taking the mutex from a dead holder
};

SemState& sem() {
  static auto* s = new SemState;
  return *s;
}

// qe_sem_wait: true when the mutex is held.
bool sem_take(const void* lock_or_name) {
  SemState& s = sem();
  if (!s.handle) {
    const char* name = static_cast<const char*>(lock_or_name);
    if (!name) return false;
    size_t n = strnlen(name, sizeof(qe_lock_record::name));
    if (n == 0) return false;
    s.handle = platform::NamedMutex::open(std::string_view(name, n));
    if (!s.handle) return false;
    ++s.cookie;
  }
  switch (s.handle->lock()) {
    case platform::NamedMutex::Lock::Acquired:
      ++s.hold;
      return true;
    case platform::NamedMutex::Lock::Recovered:
      s.recovered = true;
      ++s.hold;
      return true;
    default:
      return false;
  }
}

int32_t self_pid() { return static_cast<int32_t>(platform::current_process_id()); }

std::atomic_ref<int32_t> word(int32_t& w) { return std::atomic_ref<int32_t>(w); }

qe_fifo_header* as_fifo(const void* p) {
  return _qe_addr_check(reinterpret_cast<intptr_t>(p))
             ? static_cast<qe_fifo_header*>(const_cast<void*>(p))
             : nullptr;
}

}  // namespace

FifoAccess::FifoAccess(qe_fifo_header* fifo) : fifo_(fifo) {
  locked_ = sem_take(fifo->lock.name);
  auto busy = word(fifo->busy);
  auto owner = word(fifo->lock.owner);
  const int32_t self = self_pid();
  for (;;) {
    // The owner is named before the busy word is taken, so a holder that dies
    // inside leaves its pid behind.
    if (busy.load(std::memory_order_relaxed) == 0) {
      owner.store(self, std::memory_order_relaxed);
      int32_t expected = 0;
      if (busy.compare_exchange_strong(expected, 1, std::memory_order_acquire)) break;
    }
    // A holder that died inside the fifo never clears the busy word: take it
    // over. Without an owner word only the recovery of the mutex tells, and
    // only while this process still holds what it recovered.
    int32_t who = owner.load(std::memory_order_relaxed);
    bool dead = who == 0 ? locked_ && sem().recovered
                         : who != self && !platform::process_alive(static_cast<pid_t>(who));
    if (dead && owner.compare_exchange_strong(who, self, std::memory_order_acquire)) break;
    tsleep(2);
  }
}

FifoAccess::~FifoAccess() {
  word(fifo_->lock.owner).store(0, std::memory_order_relaxed);
  word(fifo_->busy).store(0, std::memory_order_release);
  if (locked_) qe_sem_release(&fifo_->lock);
}

bool FifoAccess::consistent() const {
  int32_t used = word(fifo_->used).load(std::memory_order_relaxed);
  return fifo_->capacity >= 0 && used >= 0 && used <= fifo_->capacity;
}

int sem_hold_count() { return sem().hold; }

void sem_finish() {
  SemState& s = sem();
  while (s.hold > 0) {
    int before = s.hold;
    if (qe_sem_release(nullptr) == before) break;
  }
  s.handle.reset();
  s.hold = 0;
  s.recovered = false;
}

}  // namespace qe

using qe::FifoAccess;
using qe::sem;

extern "C" {

QE_API int32_t* qe_set_server_semaphore(int32_t* record) {
  sem().server_record = record;
  return record;
}

QE_API int32_t qe_sem_init(qe_lock_record* lock) {
  if (!lock) return 0;
  qe::SemState& s = sem();
  const int32_t* rec = s.server_record;
  if (!rec || rec[0] == 0) {
    lock->name[0] = 0;
    return 0;
  }
  int32_t pid = rec[1];
  std::memset(lock->name, 0, sizeof lock->name);
  std::snprintf(lock->name, sizeof lock->name, "%d", static_cast<int>(pid));
  lock->handle = rec[0];
  lock->pid = pid;
  // The handle is forgotten so the next wait opens the server's mutex afresh;
  // one this process holds is kept, or the display would stay locked for good.
  if (s.hold <= 0) {
    s.handle.reset();
    s.hold = 0;
    s.recovered = false;
  }
  return pid;
}

QE_API int qe_sem_wait(const void* lock_or_name) {
  return qe::sem_take(lock_or_name) ? sem().hold : 0;
}

QE_API int qe_sem_release(const void*) {
  qe::SemState& s = sem();
  if (s.hold <= 0) return s.hold;
  if (s.handle) {
    errno = 0;
    if (!s.handle->unlock()) {
      // The only failure of an unlock is a mutex this thread does not own.
      int err = errno ? errno : EPERM;
      qe_dll_printf("%d: ReleaseMutex(0x%x) failed, errno=%d\n", static_cast<int>(getpid()),
                    s.cookie, err);
      return s.hold;
    }
  }
  if (--s.hold == 0) s.recovered = false;
  return s.hold;
}

QE_API void* qe_fifo_create(long capacity) {
  long bytes = capacity & 0x7fffffffL;
  // Capacity 0 would make qe_fifo_init free the block again.
  if (capacity == 0) return nullptr;
  void* fifo = qe_alloc(bytes + QE_FIFO_HEADER_SIZE);
  if (!fifo) return nullptr;
  qe_fifo_init(fifo, capacity);
  return fifo;
}

QE_API long qe_fifo_init(void* fifo, long capacity) {
  qe_fifo_header* f = qe::as_fifo(fifo);
  if (!f) return 0;
  if (capacity == 0) return qe_fifo_free(fifo);
  f->busy = 0;
  f->used = 0;
  f->capacity = static_cast<int32_t>(capacity & 0x7fffffffL);
  f->lock.owner = 0;
  qe_sem_init(&f->lock);
  return f->capacity;
}

QE_API long qe_fifo_write(void* fifo, const void* bytes, long n) {
  qe_fifo_header* f = qe::as_fifo(fifo);
  if (!f || !bytes || n <= 0) return 0;
  FifoAccess access(f);
  if (!access.consistent()) return 0;
  int32_t used = f->used;
  long k = std::min<long>(n, f->capacity - used);
  std::memcpy(access.data() + used, bytes, static_cast<size_t>(k));
  qe::word(f->used).store(used + static_cast<int32_t>(k), std::memory_order_release);
  return k;
}

QE_API long qe_fifo_read(void* fifo, void* buffer, long n) {
  qe_fifo_header* f = qe::as_fifo(fifo);
  if (!f || !buffer || n <= 0) return 0;
  if (qe::word(f->used).load(std::memory_order_acquire) == 0) return 0;
  FifoAccess access(f);
  if (!access.consistent()) return 0;
  int32_t used = f->used;
  long k = std::min<long>(n, used);
  std::memcpy(buffer, access.data(), static_cast<size_t>(k));
  std::memmove(access.data(), access.data() + k, static_cast<size_t>(used - k));
  qe::word(f->used).store(used - static_cast<int32_t>(k), std::memory_order_release);
  return k;
}

QE_API long qe_fifo_unget(void* fifo, const void* bytes, long n) {
  qe_fifo_header* f = qe::as_fifo(fifo);
  if (!f || !bytes || n <= 0) return 0;
  FifoAccess access(f);
  if (!access.consistent()) return 0;
  int32_t used = f->used;
  if (n > f->capacity - used) return 0;
  std::memmove(access.data() + n, access.data(), static_cast<size_t>(used));
  std::memcpy(access.data(), bytes, static_cast<size_t>(n));
  qe::word(f->used).store(used + static_cast<int32_t>(n), std::memory_order_release);
  return n;
}

QE_API long qe_fifo_info(const void* fifo) {
  qe_fifo_header* f = qe::as_fifo(fifo);
  return f ? qe::word(f->used).load(std::memory_order_acquire) : -1;
}

QE_API int qe_fifo_free(void* fifo) {
  qe_fifo_header* f = qe::as_fifo(fifo);
  if (!f) return -1;
  // Once through the lock, so nobody is inside when it goes.
  if (qe_sem_wait(&f->lock) > 0) qe_sem_release(&f->lock);
  return qe_free(fifo);
}

}  // extern "C"
