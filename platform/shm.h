// Named shared memory of this user: a file "[<QE_NAMESPACE>.]<name>" of mode
// 0600 in the user's runtime directory (platform/runtime_dir.h), mapped. An
// object that is not the user's own, or that others may use, is refused.
// Each mapping carries a small trailer behind the caller's bytes naming its
// creator, so an object whose creator has died can be told from a live one
// and replaced.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace qe::platform {

// The path of object `name` (slashes in `name` become '_'); empty when the
// runtime directory was refused.
std::string shm_object_name(std::string_view name);

enum class ShmResult { Ok, Exists, NotFound, Error };

struct ShmView {
  void* addr = nullptr;  // the caller's bytes start here
  size_t size = 0;       // the caller's size, without the trailer
};

// Creates `name` with `size` zeroed bytes and maps it. A live object of that name
// gives Exists; one whose creator is dead (or that has no trailer) is replaced.
ShmResult shm_create(std::string_view name, size_t size, ShmView* out);

// Maps an existing object; size 0 maps all of it. NotFound when there is none.
ShmResult shm_open(std::string_view name, size_t size, ShmView* out);

// Unmaps a view made by shm_create/shm_open (the size is the caller's size).
bool shm_unmap(void* addr, size_t size);

// Removes the name; mappings stay valid until unmapped.
bool shm_unlink(std::string_view name);

// False when the object is gone or its creator has died; true otherwise,
// also when it cannot be opened or mapped just now.
bool shm_live(std::string_view name);

// Bytes the runtime directory's file system has free for this user: what
// objects may still take there before a write into one of them fails. 0 when
// unknown.
uint64_t shm_room();

// Removes what ended processes of this namespace left in the runtime
// directory: mutex objects whose creator is dead and message ports of
// processes that are gone. The number removed.
int collect_leftovers();

// The creator recorded in a view; {0, 0} when unknown.
ProcessIdentity shm_creator(const ShmView& view);

}  // namespace qe::platform
