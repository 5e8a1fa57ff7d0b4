// The registry area, its mutex, the thread table and process numbers, and the
// process start-up and clean-up that map and release them.
#include "library/core/registry.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/clock.h"
#include "platform/message_port.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/shm.h"

namespace qe {
namespace {

constexpr const char* kRegistryName = "QeModuleInfo";
constexpr int kLockTimeoutMs = 5000;
constexpr size_t kRegistryObjectSize = shared_object_size(sizeof(RegistryLayout));

struct Local {
  RegistryLayout* reg = nullptr;
  std::unique_ptr<platform::NamedMutex> mutex;
  bool init_ran = false;
  bool clearing = false;
};

// Never destroyed: DeinitAppl runs from atexit, after static destructors may have run.
Local& local() {
  static Local* l = new Local;
  return *l;
}

std::atomic_ref<int32_t> capacity_word(RegistryLayout* reg) {
  return std::atomic_ref<int32_t>(reg->thread_capacity);
}

// Opens the registry, or creates it when there is none. The creator sets up the
// mutex before it publishes the capacity word, so an opener that waits for that
// word never meets a mutex object left over from an earlier session.
bool map_registry() {
  Local& l = local();
  if (l.reg) return true;
  platform::ShmView v;
  bool created = false;
  platform::ShmResult r = platform::ShmResult::Error;
  for (int attempt = 0; attempt < 200; ++attempt) {
    r = platform::shm_open(kRegistryName, kRegistryObjectSize, &v);
    if (r == platform::ShmResult::NotFound) {
      r = platform::shm_create(kRegistryName, kRegistryObjectSize, &v);
      if (r == platform::ShmResult::Ok) created = true;
      if (r == platform::ShmResult::Exists) continue;  // someone else was quicker
    }
    if (r == platform::ShmResult::Ok) break;
    platform::sleep_ms(1);  // a creator between creating and sizing its object
  }
  if (r != platform::ShmResult::Ok) return false;
  auto* reg = static_cast<RegistryLayout*>(v.addr);

  if (created) {
    l.mutex = platform::NamedMutex::create(kRegistryName);
    if (!l.mutex) {
      platform::shm_unmap(v.addr, v.size);
      platform::shm_unlink(kRegistryName);
      return false;
    }
    reg->thread_count = 0;
    capacity_word(reg).store(kRegistryThreadCapacity, std::memory_order_release);
  } else {
    for (int i = 0; i < 2000 && capacity_word(reg).load(std::memory_order_acquire) == 0; ++i)
      platform::sleep_ms(1);
    l.mutex = platform::NamedMutex::open(kRegistryName);
    // A registry whose mutex object was removed by hand gets a new one.
    if (!l.mutex) l.mutex = platform::NamedMutex::create(kRegistryName);
    if (!l.mutex) {
      platform::shm_unmap(v.addr, v.size);
      return false;
    }
    if (capacity_word(reg).load(std::memory_order_acquire) == 0) {
      // Its creator died before finishing the set-up.
      if (l.mutex->lock(kLockTimeoutMs) != platform::NamedMutex::Lock::TimedOut) {
        if (capacity_word(reg).load() == 0) {
          reg->thread_count = 0;
          capacity_word(reg).store(kRegistryThreadCapacity, std::memory_order_release);
        }
        l.mutex->unlock();
      }
    }
  }
  l.reg = reg;
  return true;
}

void unmap_registry() {
  Local& l = local();
  if (l.reg) platform::shm_unmap(l.reg, kRegistryObjectSize);
  l.reg = nullptr;
  l.mutex.reset();
}

int thread_entries(const RegistryLayout& reg) {
  return std::clamp(reg.thread_count, 0, kRegistryThreadCapacity - 1);
}

int thread_limit(const RegistryLayout& reg) {
  return std::clamp(reg.thread_capacity, 1, kRegistryThreadCapacity) - 1;
}

void remove_thread_entry(RegistryLayout& reg, int k) {
  int n = thread_entries(reg);
  for (int i = k; i + 1 < n; ++i) {
    reg.threads[i][0] = reg.threads[i + 1][0];
    reg.threads[i][1] = reg.threads[i + 1][1];
  }
  reg.threads[n - 1][0] = reg.threads[n - 1][1] = 0;
  reg.thread_count = n - 1;
}

}  // namespace

RegistryLock::RegistryLock() {
  if (InitAppl() != 1) return;
  Local& l = local();
  if (!l.reg || !l.mutex) return;
  // Only a lock really held opens the registry: a failed one must not let
  // two processes shift its records at once.
  const auto r = l.mutex->lock(kLockTimeoutMs);
  if (r != platform::NamedMutex::Lock::Acquired && r != platform::NamedMutex::Lock::Recovered) return;
  reg_ = l.reg;
}

RegistryLock::~RegistryLock() {
  if (reg_) local().mutex->unlock();
}

RegistryLayout* registry_if_mapped() { return local().reg; }

int record_count(const RegistryLayout& reg) { return std::clamp(reg.count, 0, QE_MAX_MODULES); }

int attachment_count(const qe_module_record& rec) {
  return std::clamp(rec.attachments, 0, QE_MAX_ATTACHMENTS);
}

bool clearing_process_modules() { return local().clearing; }
void set_clearing_process_modules(bool on) { local().clearing = on; }

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int InitAppl(void) {
  Local& l = local();
  if (l.init_ran) return 1;
  // Binary file mode, the first thing on the original platform, is all there is on this one.
  if (!map_registry()) return 0;
  l.init_ran = true;
  platform::port_open();  // signals can reach the process from now on
  int32_t own = qe_dll_getpid();
  qe_dll_thread_id(own, static_cast<int32_t>(platform::current_thread_id()));
  // Attachments left under this number by an ended process that had it.
  qe_dll_clear_process_moduls(own, 0);
  return 1;
}

QE_API int DeinitAppl(void) {
  Local& l = local();
  if (!l.init_ran) return 1;
  int32_t own = qe_dll_getpid();
  qe_dll_clear_process_moduls(own, 1);
  qe_dll_thread_id(own, 0);
  unmap_registry();
  l.init_ran = false;
  return 1;
}

QE_API int32_t qe_dll_thread_id(int32_t pid, int32_t tid) {
  RegistryLock reg;
  if (!reg) return -1;
  int n = thread_entries(*reg);
  int k = 0;
  while (k < n && reg->threads[k][0] != pid) ++k;
  bool found = k < n;

  if (tid == 0) {
    if (!found) return -1;
    remove_thread_entry(*reg, k);
    return 0;
  }
  if (tid == -1) {
    if (!found) return -1;
    return reg->threads[k][1] != 0 ? reg->threads[k][1] : pid;
  }
  if (found) {
    reg->threads[k][1] = tid;
    return tid;
  }
  if (n >= thread_limit(*reg)) {
    for (int i = n - 1; i >= 0; --i)
      if (!platform::process_alive(reg->threads[i][0])) remove_thread_entry(*reg, i);
    n = thread_entries(*reg);
  }
  if (n >= thread_limit(*reg)) return -1;
  reg->threads[n][0] = pid;
  reg->threads[n][1] = tid;
  reg->thread_count = n + 1;
  return tid;
}

// Process numbers are compressed only on platforms whose ids do not fit the
// system's tables; here a process's number is its id and the table stays empty.
QE_API int32_t qe_dll_compress_pid(int32_t pid) { return pid; }
QE_API int32_t qe_dll_find_compressed_pid(int32_t pid) { return pid; }
QE_API int32_t qe_dll_decompress_pid(int32_t number) { return number; }
QE_API int32_t qe_dll_getpid(void) { return static_cast<int32_t>(platform::current_process_id()); }

}  // extern "C"
