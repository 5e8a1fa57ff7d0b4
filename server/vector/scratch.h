// Reusable work buffers of the vector renderer: eight slots that hand out their block
// again while it is large enough, current only between reset_scratch_pool and
// release_scratch_buffer(-1).
#pragma once
#include <cstdint>

namespace qe {

struct scratch_slot {
  void* block;
  long size;
  bool in_use;
};
inline constexpr int kScratchSlots = 8;
// Null while no pool is current.
extern scratch_slot* scratch_pool;

// An uncleared block of at least `size` bytes; null (reported) when memory runs out.
void* scratch_buffer(int slot, long size);
// Slot -1 frees every pool block and makes no pool current; a block equal to the slot's
// is marked free; any other block is freed.
void release_scratch_buffer(int slot, void* block);
// Blocks the pool has taken from the heap since the start (for measurements).
extern long scratch_allocations;

// Clears the slots and makes the pool current.
void reset_scratch_pool();

}  // namespace qe
