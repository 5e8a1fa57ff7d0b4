// The element list of a graphic box as the server writes it and the library
// reads it (qe_get_data kind 9): an int32 count, then per element a 56-byte
// record, its 8-bit name with its zero and, for text elements, its UTF-8 text
// with its zero; each record padded with zeros to a multiple of 8 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qe {

struct element_record {
  int32_t tree;
  int32_t object;
  int32_t id;     // -1 without one
  int32_t flags;  // kElementHasSubList added for elements with a sub-list
  int32_t position[2];  // of a text element: its text reference, written as 0
  int32_t rects[2][4];
};
static_assert(sizeof(element_record) == 56 && offsetof(element_record, rects) == 24);

inline constexpr int32_t kElementHasSubList = 0x600;
// Flag bits that mark a text element: its text follows the name.
inline constexpr uint32_t kElementTextFlags = 0x7ffff000u;
inline constexpr size_t kElementRecordAlign = 8;

[[nodiscard]] inline bool element_has_text(const element_record& r) {
  return (static_cast<uint32_t>(r.flags) & kElementTextFlags) != 0;
}

}  // namespace qe
