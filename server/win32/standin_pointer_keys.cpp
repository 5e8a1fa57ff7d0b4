#include "server/win32/standin_pointer_keys.h"

#include <cstddef>

namespace qe {

namespace {
constexpr size_t kKeyRingSize = 1024;
}

std::vector<int32_t>& key_ring_codes() {
  static std::vector<int32_t> codes;
  return codes;
}

bool& key_pending() {
  static bool pending = false;
  return pending;
}

bool key_ring_put(int32_t code) {
  if (key_ring_codes().size() >= kKeyRingSize) return false;
  key_ring_codes().push_back(code);
  key_pending() = true;
  return true;
}

}  // namespace qe
