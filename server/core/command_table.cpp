#include "command_table.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "api_area_server.h"
#include "handlers.h"

namespace qe {
namespace {

std::array<Handler, kCommandSlots>& table() {
  static std::array<Handler, kCommandSlots> t{};
  return t;
}

// Enters handlers::name for every command that has one. A template, so that the
// calls of commands without a handler are never instantiated.
template <typename C>
void enter_handlers(std::array<Handler, kCommandSlots>& t) {
#define QE_COMMAND(number, name, entry, batching)                                              \
  if constexpr ((number) < kCommandSlots &&                                                   \
                !std::is_same_v<decltype(handlers::name(std::declval<C&>())), handlers::NoHandler>) \
    t[number] = [](Call& c) -> int32_t { return handlers::name(static_cast<C&>(c)); };
#include "library/transport/command_list.h"
#undef QE_COMMAND
}

}  // namespace

void* Call::resolve(int64_t pseudo, size_t len) const {
  ServerArea& a = server_area();
  char* m = reinterpret_cast<char*>(a.module(task));
  if (!m) return nullptr;
  int64_t off = pseudo - QE_PSEUDO_BASE;
  int64_t lo = m - a.base(), hi = lo + a.module_size();
  if (off < lo || len > static_cast<size_t>(hi - lo) || off > hi - static_cast<int64_t>(len))
    return nullptr;
  return a.base() + off;
}

bool Call::reply(int64_t pseudo, int32_t value) const {
  void* p = resolve(pseudo, sizeof value);
  if (!p) return false;
  std::memcpy(p, &value, sizeof value);
  return true;
}

Call& current_call() {
  static Call call;
  return call;
}

Handler command_handler(int32_t command) {
  if (command < 0 || command >= kCommandSlots) return nullptr;
  return table()[static_cast<size_t>(command)];
}

Handler set_command_handler(int32_t command, Handler handler) {
  if (command < 0 || command >= kCommandSlots) return nullptr;
  Handler old = table()[static_cast<size_t>(command)];
  table()[static_cast<size_t>(command)] = handler;
  return old;
}

void init_api_table() {
  table().fill(nullptr);
  enter_handlers<Call>(table());
}

}  // namespace qe
