// The element stream a client sends with commands 9 and 73: 12-byte elements
// on 4-byte boundaries, each text or name behind its element.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/vectors/vector.h"

namespace qe {

// A text holds at most this many units, a name this many bytes; the rest is dropped.
inline constexpr size_t kStreamTextUnits = 2047, kStreamNameBytes = 4095;

struct StreamElement {
  vector_element e{};
  bool has_text = false;  // the text or name below came with the element
  std::u16string text;    // TEXT, TEXTW
  std::string name;       // BITMAP, NAME
};

// Reads `items` elements of one chunk of `room` bytes and appends them; false
// when an element or its text runs past the chunk. `raw`: the 12 bytes only.
bool parse_element_chunk(const uint8_t* chunk, int32_t items, size_t room, bool raw, std::vector<StreamElement>* out);

// Payload copies of elements: the handle of a new block, and freeing an element's blocks.
int32_t payload_copy(const void* bytes, size_t size);
void free_gbox_image(vector_element* e);
// Frees the payloads of `count` elements and the array itself (a heap block).
void free_gbox_elements(vector_element* elements, int32_t count);

}  // namespace qe
