// Stand-ins of the graphic-element commands 9 (set_g_obj) and 73
// (change_g_obj) until the graphic boxes exist: they take the elements the
// client sends in chunks, so that its transfer completes, and answer with the
// number of elements taken.
#include <cstring>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/objects/task_registration.h"

namespace qe {
namespace {

constexpr size_t kElementSize = 12;

// Bytes of the text behind an element of `kind` at p (with its zero), or 0
// when none ends inside `room`.
size_t text_bytes(int kind, const uint8_t* p, size_t room) {
  const size_t unit = kind == 6 || kind == 29 ? 2 : 1;
  for (size_t at = 0; at + unit <= room; at += unit)
    if (p[at] == 0 && (unit == 1 || p[at + 1] == 0)) return at + unit;
  return 0;
}

// Walks the elements of one chunk; false when they run past the buffer.
bool take_elements(const uint8_t* chunk, int32_t items, size_t room, int64_t* taken) {
  size_t at = 0;
  for (int32_t i = 0; i < items; ++i) {
    if (at + kElementSize > room) return false;
    const int kind = chunk[at] & 0x3f;
    int32_t text_word;
    std::memcpy(&text_word, chunk + at + 4, sizeof text_word);
    at += kElementSize;
    if ((kind == 6 || kind == 10 || kind == 29 || kind == 37) && _qe_addr_check(text_word)) {
      const size_t bytes = text_bytes(kind, chunk + at, room - at);
      if (bytes == 0) return false;
      at += (bytes + 3) / 4 * 4;
    }
    ++*taken;
  }
  return true;
}

int32_t take_graphic_elements(Call& call) {
  // Elements travel when slot 2 names an array and slot 3 counts them.
  if (call.arg[2] == 0 || call.arg[3] < 0) return 0;
  int64_t taken = 0;
  bool ok = receive_chunked_phase(true, [&](const uint8_t* chunk, int32_t items, size_t room) {
    return take_elements(chunk, items, room, &taken);
  });
  return ok ? static_cast<int32_t>(taken) : -1;
}

}  // namespace

namespace handlers {

int32_t set_g_obj(Call& call) { return take_graphic_elements(call); }
int32_t change_g_obj(Call& call) { return take_graphic_elements(call); }

}  // namespace handlers
}  // namespace qe
