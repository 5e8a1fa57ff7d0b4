// Stand-ins until the fifo module exists: a fifo header without a lock name,
// and the display mutex taken by the name in a lock record when there is one.
#include <cstring>
#include <memory>
#include <string>

#include "platform/named_mutex.h"
#include "trace_internal.h"

namespace {

struct Held {
  std::unique_ptr<qe::platform::NamedMutex> mutex;
  int count = 0;
};

Held& held() {
  static Held h;
  return h;
}

}  // namespace

extern "C" {

QE_API int qe_sem_wait(void* lock) {
  if (!lock) return 0;
  Held& h = held();
  const char* name = static_cast<const char*>(lock);
  if (!h.mutex && name[0]) h.mutex = qe::platform::NamedMutex::open(std::string(name, strnlen(name, 36)));
  if (!h.mutex) return 0;
  auto r = h.mutex->lock();
  if (r != qe::platform::NamedMutex::Lock::Acquired && r != qe::platform::NamedMutex::Lock::Recovered) return 0;
  return ++h.count;
}

QE_API int qe_sem_release(void*) {
  Held& h = held();
  if (h.count <= 0) return h.count;
  if (h.mutex) h.mutex->unlock();
  return --h.count;
}

QE_API int qe_fifo_init(void* fifo, int32_t capacity) {
  if (!fifo) return 0;
  auto* f = static_cast<uint8_t*>(fifo);
  std::memset(f, 0, 60);
  qe::trace::put32(f + 8, static_cast<uint32_t>(capacity & 0x7fffffff));
  return capacity & 0x7fffffff;
}

}  // extern "C"
