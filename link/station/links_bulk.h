// Bulk data at the station: chunk frames both ways and the bulk chunk
// records of the object server's executors, with the byte-order helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qe::link {

// kListUnits: UTF-16 units kept as they came, for the list's line breaks.
enum class BulkKind { kText16, kListUnits, kPointers, kElements, kLengthTexts, kBitmap, kRaw };

inline constexpr long kElementBytes = 12;

// What a transfer stores into. Element texts live beside their 12-byte
// elements (one entry per element, empty without a text); on the wire the
// element's word at byte 4 only says that a text follows.
struct BulkTarget {
  BulkKind kind = BulkKind::kRaw;
  long capacity = 0;  // bytes (UTF-16: units; elements: elements) it takes
  long slice = 0;  // kPointers: bytes per slice
  bool acknowledge = true;
  std::vector<uint8_t> bytes;  // raw, bitmap, pointer slices, elements
  std::u16string text;  // kText16
  std::vector<std::u16string> element_texts;  // kElements, UTF-16 (8-bit ones widened)
  std::vector<std::vector<uint8_t>> length_texts;  // kLengthTexts
  int64_t total = 0;  // kind 25 sizes
  // Called after each record with the elements so far (serial links hand
  // them over as they come).
  std::function<void(BulkTarget&, long first_element)> on_record;
};

// Takes bulk chunk records until one without the more flag; the count of the
// last record plus the bytes stored, -1 when the link failed.
long links_receive_bulk(BulkTarget& target);
// Up to `count` elements of the current record (inline, with their texts)
// into t, as a bulk record's; the number taken.
long links_take_elements(BulkTarget& t, long count);
// UTF-16 list text cut into entries at LF, CR and CR LF; each record's
// entries go to `entries`.
long links_receive_bulk_lines(const std::function<void(const std::vector<std::u16string>&)>& entries);

// Chunk frames (216) into `address`, at most `capacity` bytes; the bytes
// transferred, -1 when the link failed.
long links_receive_chunks(void* address, long capacity);
long links_receive_chunks_to_file(int fd);
// Chunk frames appended to `out` as they arrive, at most `most` bytes kept;
// the bytes that arrived, -1 when the link failed.
long links_receive_chunks_into(std::vector<uint8_t>& out, long most);
// Sends `size` bytes as chunk frames.
void links_send_bulk(const void* address, long size, int kind);

void links_swap32(void* values, long n);
void links_swap16(void* values, long n);
// The fields of n 80-byte objects.
void links_swap_objects(void* records, long n);

}  // namespace qe::link
