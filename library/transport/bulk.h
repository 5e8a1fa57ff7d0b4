// Bulk data of a request that does not fit into its slots: what travels, in
// which phases, and how one chunk is filled.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Elements: 12-byte graphic elements, each followed by its text (kinds 6, 10,
// 29 and 37), padded to a multiple of 4.
enum class ChunkKind { Bytes, Items4, Text, TextList, Records, Elements };

struct BulkPhase {
  ChunkKind kind = ChunkKind::Bytes;
  const void* data = nullptr;  // the caller's array, text or list
  int64_t count = 0;           // items, or lines of a list; texts run to their zero
  // Data built for the transfer (the image block of 108); `data` points into it.
  std::shared_ptr<const std::vector<uint8_t>> built = nullptr;
};

// One element as it travels: its 12 bytes, then its text with the zero,
// padded with zeros to a multiple of 4.
[[nodiscard]] std::vector<uint8_t> element_bytes(const uint8_t* element);
// The block of images: int32 total length (the block's whole size), then per
// image its int32 size and its bytes. Sizes as the bitmap layer states them.
[[nodiscard]] std::vector<uint8_t> image_block(const void* const* images, int64_t count);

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
