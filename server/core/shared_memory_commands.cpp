// Commands 55 and 56: modules a client has the server make and delete, so
// that they belong to the server's process and outlive the client. What the
// client sends is checked first: the name must lie in the client's own
// module, neither command touches an area the system itself runs on, and a
// size is granted only while the runtime directory can still back it.
#include <strings.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "handlers.h"
#include "library/core/modules.h"
#include "platform/shm.h"
#include "server/objects/client_args.h"

namespace qe {
namespace {

// Areas of the system, by their name before any display suffix: replacing
// or deleting one would cut this server, or another display's, off its clients.
constexpr const char* kSystemAreas[] = {"qeapi", "QeModuleInfo", "QeTaskMgr", "QePrintf", "QeDisplays", "QeHosts"};

struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// Modules made through command 55 that are still the server's, with their sizes.
std::map<std::string, int64_t, CaseLess>& made_modules() {
  static std::map<std::string, int64_t, CaseLess> made;
  return made;
}

// Forgets the modules that others deleted or replaced meanwhile.
void forget_lost_modules() {
  const int32_t self = qe_dll_getpid();
  auto& made = made_modules();
  for (auto it = made.begin(); it != made.end();) {
    const auto facts = module_facts(it->first.c_str(), self);
    it = facts && facts->creator == self ? std::next(it) : made.erase(it);
  }
}

bool is_system_area(const std::string& full) {
  const std::string base = full.substr(0, full.find('.'));
  for (const char* area : kSystemAreas)
    if (strcasecmp(base.c_str(), area) == 0) return true;
  return false;
}

// A system area, or a module the server works with itself.
bool is_protected(const std::string& full) {
  if (is_system_area(full)) return true;
  if (made_modules().count(full)) return false;
  const auto facts = module_facts(full.c_str(), qe_dll_getpid());
  return facts && facts->attached;
}

// The name at a client address: terminated inside the client's module and
// as long as a full name may be.
std::optional<std::string> client_name(const Call& c, int32_t address) {
  std::string name;
  if (!client_text(c, address, &name) || name.empty() || name.size() > QE_MODULE_NAME_MAX) return std::nullopt;
  return name;
}

// The full name the module functions give `name`.
std::optional<std::string> full_name(const std::string& name, bool plain) {
  if (plain) return name;
  char full[QE_MODULE_NAME_MAX + 1];
  if (qe_make_modul_name(name.c_str(), full, nullptr) != 0) return std::nullopt;
  return std::string(full);
}

// Modules are sparse until written: the room they may still take is held for
// them, so that writing into one never finds the file system full.
bool size_granted(int32_t size, const std::string& replaced) {
  if (size <= 0) return false;
  uint64_t held = 0;
  for (const auto& [name, bytes] : made_modules())
    if (strcasecmp(name.c_str(), replaced.c_str()) != 0) held += static_cast<uint64_t>(bytes);
  const uint64_t room = platform::shm_room();
  return room > held && static_cast<uint64_t>(size) <= room - held;
}

}  // namespace

namespace handlers {

// Slots: the name, the size, the flags (QE_MODULE_PLAIN_NAME: the name is full).
// 1 when the module was made, 0 when not.
int32_t shared_memory_create(Call& c) {
  const auto name = client_name(c, c.arg[0]);
  if (!name) return 0;
  const int32_t size = c.arg[1], flags = c.arg[2];
  const auto full = full_name(*name, flags == -1 || (flags & QE_MODULE_PLAIN_NAME) != 0);
  if (!full) return 0;
  forget_lost_modules();
  if (is_protected(*full) || !size_granted(size, *full)) return 0;
  if (!qe_create_shared_memory(name->c_str(), size, flags)) return 0;
  made_modules()[*full] = size;
  return 1;
}

// Slot: the name on the server's display. 0, or -1.
int32_t shared_memory_delete(Call& c) {
  const auto name = client_name(c, c.arg[0]);
  if (!name) return -1;
  const auto full = full_name(*name, false);
  if (!full) return -1;
  forget_lost_modules();
  if (is_protected(*full)) return -1;
  const int r = qe_free_shared_memory(name->c_str());
  if (r == 0) made_modules().erase(*full);
  return r;
}

}  // namespace handlers
}  // namespace qe
