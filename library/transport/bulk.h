// Bulk data of a request that does not fit into its slots: what travels, in
// which phases, and how one chunk is filled.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qe_types.h"

namespace qe {

// chunk_control: slots 40..42 {task index, more follows, items in the chunk};
// the chunk data from slot 44.
inline constexpr int kChunkControlSlot = 40;
inline constexpr int kChunkDataSlot = 44;
inline constexpr size_t kIconRecordSize = 766;

// Bytes one chunk holds: D - 177, or 1500 for the task "ReDidur".
[[nodiscard]] size_t chunk_capacity(int32_t data_size, bool redidur);

enum class ChunkKind { Bytes, Items4, Text, TextList, Records };

struct BulkPhase {
  ChunkKind kind = ChunkKind::Bytes;
  const void* data = nullptr;  // the caller's array, text or list
  int64_t count = 0;           // items, or lines of a list; texts run to their zero
};

// Decides from the command and its slots whether the request moves bulk data;
// when it does, returns the phases and changes the slots as the command asks
// (a slot "chunk" gets `chunk_address`, the server address of slot 44).
// `caller` holds the caller's whole values of the slots (its pointers).
[[nodiscard]] std::vector<BulkPhase> plan_bulk(uint32_t command, int32_t* slots, const intptr_t* caller,
                                               int32_t chunk_address);

// Fills the chunks of one phase in turn.
class ChunkFiller {
 public:
  explicit ChunkFiller(const BulkPhase& phase);
  // Writes the next chunk into buf (capacity bytes); *items gets its count.
  // Returns true while more of the phase follows.
  bool fill(uint8_t* buf, size_t capacity, int32_t* items);

 private:
  BulkPhase phase_;
  int64_t pos_ = 0;  // items, characters or lines done
  int64_t text_length_ = 0;
};

// True when a value that a caller gave for a pointer slot is an address
// rather than an id (-2000..2000).
[[nodiscard]] inline bool is_pointer(intptr_t v) { return v < -2000 || v > 2000; }

}  // namespace qe
