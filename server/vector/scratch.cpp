#include "server/vector/scratch.h"

#include "server/core/memory.h"

namespace qe {

namespace {
scratch_slot g_slots[kScratchSlots];
}

scratch_slot* scratch_pool = nullptr;
long scratch_allocations = 0;

void reset_scratch_pool() {
  for (scratch_slot& s : g_slots) s = {nullptr, 0, false};
  scratch_pool = g_slots;
}

void* scratch_buffer(int slot, long size) {
  if (!scratch_pool || slot < 0 || slot >= kScratchSlots) return mem_alloc_raw(size);
  scratch_slot& s = scratch_pool[slot];
  if (s.in_use) return mem_alloc_raw(size);
  if (!s.block || s.size < size) {
    mem_free(s.block);
    s = {mem_alloc_raw(size), size, false};
    ++scratch_allocations;
    if (!s.block) {
      s.size = 0;
      return nullptr;
    }
  }
  s.in_use = true;
  return s.block;
}

void release_scratch_buffer(int slot, void* block) {
  if (slot == -1) {
    bool pooled = false;
    for (scratch_slot& s : g_slots) {
      pooled |= block && s.block == block;
      mem_free(s.block);
      s = {nullptr, 0, false};
    }
    scratch_pool = nullptr;
    if (!pooled) mem_free(block);
    return;
  }
  if (scratch_pool && slot >= 0 && slot < kScratchSlots && block && scratch_pool[slot].block == block) {
    scratch_pool[slot].in_use = false;
    return;
  }
  mem_free(block);
}

}  // namespace qe
