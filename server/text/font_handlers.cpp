// The client commands of the font cache: load_font and _qe_free_font.
#include <string>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/core/tasks.h"
#include "server/objects/client_args.h"
#include "server/text/font_cache.h"

namespace qe {
namespace {

// The zero-terminated UTF-16 text at a client address, resolved only inside the
// task's own module; false when it is no such address or not terminated there.
bool client_wide_text(const Call& c, int32_t address, std::u16string* out) {
  if (!_qe_addr_check(address)) return false;
  const size_t room = client_room(c, address);
  if (room < 2) return false;
  const auto* p = static_cast<const unsigned char*>(c.resolve(address, room));
  if (!p) return false;
  out->clear();
  for (size_t i = 0; i + 1 < room; i += 2) {
    const char16_t unit = static_cast<char16_t>(p[i] | p[i + 1] << 8);
    if (!unit) return true;
    out->push_back(unit);
  }
  return false;
}

}  // namespace

namespace handlers {

int32_t load_font(Call& c) {
  std::u16string name;
  if (!client_wide_text(c, c.arg[0], &name)) return -1;
  return qe::load_font(name.c_str(), c.arg[1], c.arg[2]);
}

int32_t _qe_free_font(Call& c) { return free_font_key(current_task(), c.arg[0]); }

}  // namespace handlers
}  // namespace qe
