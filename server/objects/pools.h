// Pools and side data: pool entries, their copying and users, object state and
// scroll links, the compaction before saving and the buffered resource input.
#pragma once
#include <cstdint>

#include "object.h"

namespace qe {

inline bool is_pool_kind(int32_t kind) {
  return kind == -2 || kind == -3 || kind == -4 || kind == -6 || kind == -7;
}
// Appends an entry of pool `kind`: the requested id when free, else the first
// free one; the name when unique, else "%s_ID_%ld". The id, or -1.
int32_t add_pool_entry(int32_t kind, int32_t id, const char* name);
// Copies entry `id` (-1 all) of pool `kind` from resource `from` to `to`;
// the target id (with -1 the number copied), or -1. Leaves `to` current. An
// equal entry of the target is reused; with flag bit 3 while the switch below
// is on, one of the same id and name is, whatever its content.
int32_t pool_copy(int32_t kind, int32_t from, int32_t to, int32_t id, int32_t flags);
// The server switch that flag bit 3 of pool_copy needs; off at start.
bool& pool_copy_by_name();
// Objects of the current resource using a pool entry; with `out` their
// (tree << 16 | number). -1 for negative ids.
int32_t pool_used(int32_t kind, int32_t id, int32_t* out, int32_t room);
// Removes entry `id` of pool `kind`; 0 or -1.
int32_t remove_pool_entry(int32_t kind, int32_t id);
void free_pool(pool_entry* pool, int32_t count, int32_t kind);

int32_t obj_state(int32_t tree, int32_t number, int32_t state);
int32_t obj_synchronize(int32_t tree, int32_t number, int32_t first, int32_t second);

// Icon images that are no recognised image get the blank icon's header.
void repair_icon_images();
// Rebuilds texts, edit texts, state tables and help texts in tree order.
void compact_rsc_tables();

// Buffered resource input: a file id, or data in memory (kMemoryInput).
void rsc_input_set_file(int32_t fd, int64_t size);
void rsc_input_set_memory(uint8_t* data, int64_t size);  // takes the block
int64_t rsc_input_size();
int32_t rsc_read(int32_t handle, void* dst, int32_t n);
void rsc_input_close();
void free_rsc_memory_input();

}  // namespace qe
