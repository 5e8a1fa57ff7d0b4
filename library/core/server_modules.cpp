// Modules the server makes and deletes for a client (commands 55 and 56):
// they belong to the server's process and so outlive the client that asked.
#include <climits>
#include <cstring>

#include "library/core/modules.h"
#include "library/transport/transport.h"

namespace qe {
namespace {

constexpr int32_t kSharedMemoryCreate = 55, kSharedMemoryDelete = 56;

// Copies a name into the current request from `slot`; its server address, or
// 0 when not connected or it does not fit.
int32_t put_name(int slot, const char* name) {
  auto* p = static_cast<char*>(_qe_modul_data_ptr(slot));
  const size_t n = std::strlen(name);
  if (!p || !_qe_modul_data_ptr(slot + static_cast<int>(n / 4))) return 0;
  std::memcpy(p, name, n + 1);
  return _qe_server_data(slot);
}

}  // namespace
}  // namespace qe

using namespace qe;

extern "C" {

QE_API void* qe_shared_memory_create(const char* name, long size, long flags) {
  char full[QE_MODULE_NAME_MAX + 1];
  if (!name || !*name || size <= 0 || size > INT32_MAX || qe_make_modul_name(name, full, nullptr) != 0)
    return nullptr;
  qe_flush();
  const int32_t address = put_name(3, full);
  if (!address) return nullptr;
  const long plain = (flags == -1 ? 0 : flags) | QE_MODULE_PLAIN_NAME;
  const int32_t r = _qe_set_fkt(kSharedMemoryCreate, 3, intptr_t{address}, intptr_t{size},
                                static_cast<intptr_t>(static_cast<int32_t>(plain)));
  if (r == 0 || r == QE_FAILURE) return nullptr;
  return qe_shared_memory_open(name);
}

QE_API int qe_shared_memory_delete(const char* name) {
  if (!name || !*name || std::strlen(name) > QE_MODULE_NAME_MAX) return -1;
  while (qe_shared_memory_close(name) != 0) {
  }
  qe_flush();
  const int32_t address = put_name(1, name);
  if (!address) return -1;
  const int32_t r = _qe_set_fkt(kSharedMemoryDelete, 1, intptr_t{address});
  return r == QE_FAILURE ? -1 : r;
}

}  // extern "C"
