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
#include "platform/clock.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "library/core/signals.h"
#include "library/core/state_part.h"

namespace qe {

namespace {

// The one handle per process of the display mutex and how often this process
// holds it. Allocated once and never freed: exit handlers may still release.
struct SemState {
  int32_t* server_record = nullptr;
  // Shared with the copies that saved display environments hold.
  std::shared_ptr<platform::NamedMutex> handle;
  unsigned cookie = 0;  // names the handle in messages; real handles are process-local
  int hold = 0;
  bool recovered = false;  // this hold began by taking the mutex from a dead holder
  int stuck_holder = 0;    // holder that kept the mutex past the time limit last time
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
  // A holder that kept the mutex past the limit (stopped, say) is not waited
  // for again while it still holds it: the operations go on without it,
  // guarded by the busy word.
  const bool same_stuck = s.stuck_holder != 0 && s.handle->holder() == s.stuck_holder;
  switch (s.handle->lock(same_stuck ? 0 : kMutexLimitMs)) {
    case platform::NamedMutex::Lock::TimedOut:
      s.stuck_holder = s.handle->holder();
      return false;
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

// Writes the server semaphore record's name into a lock record; the server
// pid, 0 (and an empty name) without a record.
int32_t name_lock(qe_lock_record* lock) {
  const int32_t* rec = sem().server_record;
  if (!rec || rec[0] == 0) {
    lock->name[0] = 0;
    return 0;
  }
  int32_t pid = rec[1];
  std::memset(lock->name, 0, sizeof lock->name);
  std::snprintf(lock->name, sizeof lock->name, "%d", static_cast<int>(pid));
  lock->handle = rec[0];
  lock->pid = pid;
  return pid;
}

bool fifo_sane(const qe_fifo_header* f, int32_t capacity) {
  int32_t cap = __atomic_load_n(&f->capacity, __ATOMIC_RELAXED);
  int32_t used = __atomic_load_n(&f->used, __ATOMIC_RELAXED);
  return cap >= 0 && (capacity < 0 || cap == capacity) && used >= 0 && used <= cap;
}

int32_t self_pid() { return static_cast<int32_t>(platform::current_process_id()); }

std::atomic_ref<int32_t> word(int32_t& w) { return std::atomic_ref<int32_t>(w); }

qe_fifo_header* as_fifo(const void* p) {
  return _qe_addr_check(reinterpret_cast<intptr_t>(p))
             ? static_cast<qe_fifo_header*>(const_cast<void*>(p))
             : nullptr;
}

}  // namespace

FifoAccess::FifoAccess(qe_fifo_header* fifo, int32_t capacity) : fifo_(fifo), capacity_(capacity) {
  locked_ = sem_take(fifo->lock.name);
  auto busy = word(fifo->busy);
  auto owner = word(fifo->lock.owner);
  const int32_t self = self_pid();
  uint32_t start = 0;  // the clock is read only when the word is found taken
  for (bool first = true;; first = false) {
    // The owner is named before the busy word is taken, so a holder that dies
    // inside leaves its pid behind.
    if (busy.load(std::memory_order_relaxed) == 0) {
      owner.store(self, std::memory_order_relaxed);
      int32_t expected = 0;
      if (busy.compare_exchange_strong(expected, 1, std::memory_order_acquire)) break;
    }
    // A holder that died inside the fifo never clears the busy word: take it
    // over. A holder that lives but does not finish (stopped, or the word is
    // garbage) is taken over after the time limit, whoever it names.
    int32_t who = owner.load(std::memory_order_relaxed);
    bool dead = who == 0 ? locked_ && sem().recovered
                         : who != self && !platform::process_alive(static_cast<pid_t>(who));
    if (first) start = platform::ticks_ms();
    bool overdue = platform::ticks_ms() - start >= static_cast<uint32_t>(kBusyLimitMs);
    if (dead || overdue) {
      owner.store(self, std::memory_order_relaxed);
      busy.store(1, std::memory_order_release);
      break;
    }
    tsleep(2);
  }
}

FifoAccess::~FifoAccess() {
  word(fifo_->lock.owner).store(0, std::memory_order_relaxed);
  word(fifo_->busy).store(0, std::memory_order_release);
  if (locked_) qe_sem_release(&fifo_->lock);
}

bool FifoAccess::consistent() const { return fifo_sane(fifo_, capacity_); }

namespace {

long write_in(FifoAccess& access, const void* bytes, long n) {
  qe_fifo_header* f = access.header();
  if (!access.consistent()) return 0;
  int32_t used = f->used;
  long k = std::min<long>(n, f->capacity - used);
  std::memcpy(access.data() + used, bytes, static_cast<size_t>(k));
  word(f->used).store(used + static_cast<int32_t>(k), std::memory_order_release);
  return k;
}

long read_in(FifoAccess& access, void* buffer, long n) {
  qe_fifo_header* f = access.header();
  if (!access.consistent()) return 0;
  int32_t used = f->used;
  long k = std::min<long>(n, used);
  std::memcpy(buffer, access.data(), static_cast<size_t>(k));
  std::memmove(access.data(), access.data() + k, static_cast<size_t>(used - k));
  word(f->used).store(used - static_cast<int32_t>(k), std::memory_order_release);
  return k;
}

}  // namespace

long fifo_write_bounded(qe_fifo_header* fifo, int32_t capacity, const void* bytes, long n) {
  if (!fifo || !bytes || n <= 0) return 0;
  FifoAccess access(fifo, capacity);
  return write_in(access, bytes, n);
}

bool fifo_write_whole(qe_fifo_header* fifo, int32_t capacity, const void* bytes, long n) {
  if (!fifo || !bytes || n <= 0) return false;
  FifoAccess access(fifo, capacity);
  if (!access.consistent() || n > fifo->capacity - fifo->used) return false;
  return write_in(access, bytes, n) == n;
}

long fifo_read_bounded(qe_fifo_header* fifo, int32_t capacity, void* buffer, long n) {
  if (!fifo || !buffer || n <= 0) return 0;
  if (word(fifo->used).load(std::memory_order_acquire) == 0) return 0;
  FifoAccess access(fifo, capacity);
  return read_in(access, buffer, n);
}

long fifo_used_bounded(const qe_fifo_header* fifo, int32_t capacity) {
  int32_t used = __atomic_load_n(&fifo->used, __ATOMIC_ACQUIRE);
  return std::clamp(used, 0, std::max(capacity, 0));
}

bool fifo_repair(qe_fifo_header* fifo, int32_t capacity, int32_t record) {
  if (!fifo || capacity < 0) return false;
  qe_lock_record named{};
  name_lock(&named);
  auto sane = [&] {
    return fifo_sane(fifo, capacity) && (record <= 1 || fifo->used % record == 0) &&
           std::memcmp(fifo->lock.name, named.name, sizeof named.name) == 0 && fifo->lock.pid == named.pid;
  };
  // Looked at without the lock first: a sound fifo whose holder is slow costs nothing.
  if (sane()) return false;
  FifoAccess access(fifo, capacity);
  if (sane()) return false;
  word(fifo->used).store(0, std::memory_order_relaxed);
  fifo->capacity = capacity;
  std::memcpy(fifo->lock.name, named.name, sizeof named.name);
  fifo->lock.handle = named.handle;
  fifo->lock.pid = named.pid;
  return true;
}

int sem_hold_count() { return sem().hold; }

StatePart sem_state_part() { return copied_state_part<SemState, sem>(); }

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
  int32_t pid = qe::name_lock(lock);
  if (pid == 0) return 0;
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
  return qe::fifo_write_bounded(qe::as_fifo(fifo), -1, bytes, n);
}

QE_API long qe_fifo_read(void* fifo, void* buffer, long n) {
  return qe::fifo_read_bounded(qe::as_fifo(fifo), -1, buffer, n);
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
