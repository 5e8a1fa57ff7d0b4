// The module registry "QeModuleInfo": one shared area per user (and test
// namespace) recording every module, its creator and its attachments, plus the
// process tables signals rest on. All processes update it under one named mutex.
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/core/modules.h"

namespace qe {

inline constexpr int kRegistryThreadCapacity = 1000;
inline constexpr int kCompressedPids = 1000;

// Byte-exact, 309,532 bytes, 32-bit words in machine byte order.
struct RegistryLayout {
  int32_t count;  // records in use, packed from 0
  qe_module_record records[QE_MAX_MODULES];
  int32_t reserved0;
  int32_t thread_count;
  int32_t thread_capacity;  // 1000; 0 until the creator has set the area up
  uint8_t reserved1[48];
  int32_t compressed_pids[kCompressedPids];
  int32_t threads[kRegistryThreadCapacity - 1][2];  // (process number, main thread)
  int32_t reserved2;  // the area's documented size leaves one word behind the table
};

static_assert(sizeof(qe_module_record) == 2324);
static_assert(offsetof(qe_module_record, mapping) == 128);
static_assert(offsetof(qe_module_record, creator_view) == 64 * 4);
static_assert(offsetof(qe_module_record, creator_pid) == 66 * 4);
static_assert(offsetof(qe_module_record, view) == 67 * 4);
static_assert(offsetof(qe_module_record, handle) == 195 * 4);
static_assert(offsetof(qe_module_record, pid) == 323 * 4);
static_assert(offsetof(qe_module_record, refs) == 451 * 4);
static_assert(offsetof(qe_module_record, size) == 579 * 4);
static_assert(offsetof(qe_module_record, attachments) == 580 * 4);
static_assert(sizeof(RegistryLayout) == 309532);
static_assert(offsetof(RegistryLayout, records) == 4);
static_assert(offsetof(RegistryLayout, reserved0) == 297476);
static_assert(offsetof(RegistryLayout, thread_count) == 297480);
static_assert(offsetof(RegistryLayout, thread_capacity) == 297484);
static_assert(offsetof(RegistryLayout, compressed_pids) == 297536);
static_assert(offsetof(RegistryLayout, threads) == 301536);

// Size of the shared object behind `size` bytes: whole 8-byte words, so that
// what the platform keeps behind the caller's bytes stays aligned.
constexpr size_t shared_object_size(size_t size) { return (size + 7) & ~size_t{7}; }

// Holds the registry mutex for its lifetime; maps the registry first (as
// InitAppl does) when the process has not. False when either fails.
class RegistryLock {
 public:
  RegistryLock();
  ~RegistryLock();
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;
  explicit operator bool() const { return reg_ != nullptr; }
  RegistryLayout* operator->() const { return reg_; }
  RegistryLayout& operator*() const { return *reg_; }

 private:
  RegistryLayout* reg_ = nullptr;
};

// The registry when this process has it mapped, else null.
RegistryLayout* registry_if_mapped();

// Records in use and attachments of a record, clamped to what the layout holds:
// the area is shared, so its counts are not trusted as indices.
int record_count(const RegistryLayout& reg);
int attachment_count(const qe_module_record& rec);

// True while qe_dll_clear_process_moduls runs; the debug channel, itself a
// module, stays quiet meanwhile.
bool clearing_process_modules();
void set_clearing_process_modules(bool on);

}  // namespace qe
