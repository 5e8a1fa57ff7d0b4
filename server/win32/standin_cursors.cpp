#include "server/win32/standin_cursors.h"

namespace qe {

std::array<intptr_t, kCursorSlots>& cursor_slots() {
  static std::array<intptr_t, kCursorSlots> slots{};
  return slots;
}

intptr_t create_cursor(int32_t n, const uint8_t*, int32_t, int32_t) {
  static intptr_t next = 0;
  const intptr_t handle = ++next;
  if (n >= 0 && n < kCursorSlots) cursor_slots()[std::size_t(n)] = handle;
  return handle;
}

void destroy_cursor(int32_t n) {
  if (n >= 0 && n < kCursorSlots) cursor_slots()[std::size_t(n)] = 0;
}

int32_t& current_cursor() {
  static int32_t n = -1;
  return n;
}

int32_t set_cursor_shape(int32_t n) {
  current_cursor() = n;
  return 0;
}

}  // namespace qe
