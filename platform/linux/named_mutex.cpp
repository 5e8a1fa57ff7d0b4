#include "platform/named_mutex.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/shm.h"

namespace qe::platform {

struct NamedMutex::Shared {
  std::atomic<uint32_t> ready;  // set once the mutex is initialised
  std::atomic<int32_t> holder;  // pid of the holder, 0 when free
  pthread_mutex_t mutex;
  int32_t depth;                // the holder's nesting, changed only by the holder
};

namespace {

constexpr uint32_t kReady = 0x4d555458;  // "MUTX"

std::string object_name(std::string_view name) { return "mtx." + std::string(name); }

bool init_mutex(pthread_mutex_t* m) {
  pthread_mutexattr_t a;
  if (pthread_mutexattr_init(&a) != 0) return false;
  bool ok = pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED) == 0 &&
            pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST) == 0 &&
            pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            pthread_mutex_init(m, &a) == 0;
  pthread_mutexattr_destroy(&a);
  return ok;
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::create(std::string_view name) {
  std::string obj = object_name(name);
  shm_unlink(obj);
  ShmView v;
  if (shm_create(obj, sizeof(Shared), &v) != ShmResult::Ok) return nullptr;
  auto* s = static_cast<Shared*>(v.addr);
  if (!init_mutex(&s->mutex)) {
    shm_unmap(v.addr, v.size);
    shm_unlink(obj);
    return nullptr;
  }
  s->ready.store(kReady, std::memory_order_release);
  return std::unique_ptr<NamedMutex>(new NamedMutex(s));
}

std::unique_ptr<NamedMutex> NamedMutex::open(std::string_view name) {
  ShmView v;
  if (shm_open(object_name(name), sizeof(Shared), &v) != ShmResult::Ok) return nullptr;
  auto* s = static_cast<Shared*>(v.addr);
  // The creator initialises right after creating; give it a moment.
  for (int i = 0; i < 1000 && s->ready.load(std::memory_order_acquire) != kReady; ++i) sleep_ms(1);
  if (s->ready.load(std::memory_order_acquire) != kReady) {
    shm_unmap(v.addr, v.size);
    return nullptr;
  }
  return std::unique_ptr<NamedMutex>(new NamedMutex(s));
}

bool NamedMutex::remove(std::string_view name) { return shm_unlink(object_name(name)); }

NamedMutex::~NamedMutex() { shm_unmap(shared_, sizeof(Shared)); }

NamedMutex::Lock NamedMutex::lock(int timeout_ms) {
  int rc;
  if (timeout_ms < 0) {
    rc = pthread_mutex_lock(&shared_->mutex);
  } else {
    // A free mutex (nearly always) is taken without reading the clock.
    rc = pthread_mutex_trylock(&shared_->mutex);
    if (rc == EBUSY && timeout_ms > 0) {
      struct timespec ts;
      clock_gettime(CLOCK_REALTIME, &ts);
      ts.tv_sec += timeout_ms / 1000;
      ts.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1'000'000;
      if (ts.tv_nsec >= 1'000'000'000) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1'000'000'000;
      }
      rc = pthread_mutex_timedlock(&shared_->mutex, &ts);
    }
  }
  if (rc == 0) {
    if (shared_->depth++ == 0) shared_->holder.store(current_process_id(), std::memory_order_relaxed);
    return Lock::Acquired;
  }
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&shared_->mutex);
    shared_->depth = 1;
    shared_->holder.store(current_process_id(), std::memory_order_relaxed);
    return Lock::Recovered;
  }
  return rc == ETIMEDOUT || rc == EBUSY ? Lock::TimedOut : Lock::Failed;
}

bool NamedMutex::unlock() {
  // The nesting is the holder's: only it changes the depth, and it is put
  // back when the unlock fails after all.
  const int32_t self = current_process_id();
  const bool mine = shared_->holder.load(std::memory_order_relaxed) == self;
  const int32_t depth = shared_->depth;
  if (mine) {
    shared_->depth = depth > 1 ? depth - 1 : 0;
    if (depth <= 1) shared_->holder.store(0, std::memory_order_relaxed);
  }
  if (pthread_mutex_unlock(&shared_->mutex) == 0) return true;
  if (mine) {
    shared_->depth = depth;
    shared_->holder.store(self, std::memory_order_relaxed);
  }
  return false;
}

int NamedMutex::holder() const { return shared_->holder.load(std::memory_order_relaxed); }

}  // namespace qe::platform
