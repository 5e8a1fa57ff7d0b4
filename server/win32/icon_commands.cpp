// Commands 20 and 21: the request's slots decoded into an install or a free.
#include <cstring>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/objects/client_args.h"
#include "server/win32/desktop_icons.h"

namespace qe {
namespace {

enum Slot { kName, kKind, kMode, kX, kY, kImage, kTree, kObject, kRecord, kTitle, kSecondText };

// The module name as the library writes it (16-bit), or as an 8-bit text.
bool names_memory_module(const uint8_t* p, size_t room) {
  static const char16_t wide[] = u"MEMORY";
  static const char narrow[] = "MEMORY";
  if (room >= sizeof wide && std::memcmp(p, wide, sizeof wide) == 0) return true;
  return room >= sizeof narrow && std::memcmp(p, narrow, sizeof narrow) == 0;
}

// A text slot: none for -1 or 0 (or anything that is no text of the task).
std::optional<std::u16string> text_slot(const Call& c, int32_t value) {
  std::u16string text;
  if (!_qe_addr_check(value) || !client_wide(c, value, &text)) return std::nullopt;
  return text;
}

bool decode_source(const Call& c, IconInstall& r) {
  const int32_t image = c.arg[kImage];
  IconSource& src = r.source;
  switch (r.kind & kIconSourceBits) {
    case 0: return client_wide(c, image, &src.file);
    case 1: {
      const size_t room = client_room(c, image);
      const auto* p = room ? static_cast<const uint8_t*>(c.resolve(image, room)) : nullptr;
      if (!p) return true;  // no data: no image
      src.memory_module = names_memory_module(p, room);
      src.data = p;
      src.size = room;
      return true;
    }
    default:
      src.resource = image;
      src.tree = c.arg[kTree];
      src.object = c.arg[kObject];
      return true;
  }
}

}  // namespace

namespace handlers {

int32_t install_icon(Call& call) {
  IconInstall r;
  const int32_t name = call.arg[kName];
  if (_qe_addr_check(name)) {
    std::u16string text;
    if (!client_wide(call, name, &text)) {
      error_word = kErrIconParameters;
      return -1;
    }
    r.name = std::move(text);
  } else {
    r.id = name;
  }
  r.kind = call.arg[kKind];
  r.mode = call.arg[kMode];
  r.x = call.arg[kX];
  r.y = call.arg[kY];
  // Slot kRecord would be an object record's address: never taken from a client.
  if (r.kind >= 0 && (r.kind & kIconSourceBits) <= 2 && !decode_source(call, r)) {
    error_word = kErrIconFile;
    if (r.mode != 2) return -1;
  }
  r.title = text_slot(call, call.arg[kTitle]);
  r.second_text = text_slot(call, call.arg[kSecondText]);
  return qe::install_icon(std::move(r));
}

int32_t free_icon(Call& call) { return qe::free_icon(call.arg[0], call.count >= 2 ? call.arg[1] : 0); }

}  // namespace handlers
}  // namespace qe
