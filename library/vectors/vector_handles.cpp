// The payload table of vector elements. An element keeps its 12 bytes on 64-bit
// too: the word that once held a text or image address holds a handle into this
// table instead. Handles start far above the id range, so _qe_addr_check still
// takes them for addresses and a small id in the same word passes unchanged.
#include <cstdint>
#include <vector>

#include "library/vectors/vector_internal.h"

namespace {

constexpr int32_t kHandleBase = 0x40000000;
constexpr int32_t kMaxSlots = 0x3fffffff;

struct Slot {
  const void* block = nullptr;
  int32_t next_free = -1;  // index of the next free slot while this one is free
};

struct Table {
  std::vector<Slot> slots;
  int32_t free_head = -1;
};

Table& table() {
  static Table t;
  return t;
}

// The slot index of a handle in use, or -1.
int32_t slot_of(int32_t handle) {
  if (handle < kHandleBase) return -1;
  const int32_t index = handle - kHandleBase;
  Table& t = table();
  if (static_cast<size_t>(index) >= t.slots.size() || !t.slots[index].block) return -1;
  return index;
}

}  // namespace

extern "C" {

QE_API int32_t qe_vector_handle_add(const void* block) {
  if (!block) return 0;
  Table& t = table();
  int32_t index;
  if (t.free_head >= 0) {
    index = t.free_head;
    t.free_head = t.slots[index].next_free;
  } else {
    if (t.slots.size() >= static_cast<size_t>(kMaxSlots)) return 0;
    index = static_cast<int32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[index] = Slot{block, -1};
  return kHandleBase + index;
}

QE_API void* qe_vector_handle_ptr(int32_t handle) {
  const int32_t index = slot_of(handle);
  return index < 0 ? nullptr : const_cast<void*>(table().slots[index].block);
}

QE_API int qe_vector_handle_remove(int32_t handle) {
  const int32_t index = slot_of(handle);
  if (index < 0) return -1;
  Table& t = table();
  t.slots[index] = Slot{nullptr, t.free_head};
  t.free_head = index;
  return 0;
}

}  // extern "C"
