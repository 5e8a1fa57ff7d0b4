// Argument conventions of the API families.
#include "library/transport/command_args.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "library/core/heap.h"

namespace qe {
namespace {

// The area is shared with the server: words and units are stored little-endian.
void store16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void store32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t load32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

size_t text_length(const qe_wchar* text) { return std::char_traits<char16_t>::length(text); }

std::u16string widen(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

std::u16string hex_by_size(int32_t value) {
  // Signed comparison as for every other argument: negative values stay decimal.
  char text[16];
  if (value < 16)
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  else if (value < 256)
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(value));
  else if (value <= 0xffff)
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
  else
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
  return widen(text);
}

std::u16string decimal(int32_t value) { return widen(std::to_string(value).c_str()); }

}  // namespace

bool set_slot(ArgumentArea& area, uint32_t slot, int32_t value) {
  const size_t at = 4 * static_cast<size_t>(slot);
  if (at + 4 > area.bytes.size()) return false;
  store32(area.bytes.data() + at, static_cast<uint32_t>(value));
  return true;
}

std::optional<int32_t> get_slot(const ArgumentArea& area, uint32_t slot) {
  const size_t at = 4 * static_cast<size_t>(slot);
  if (at + 4 > area.bytes.size()) return std::nullopt;
  return static_cast<int32_t>(load32(area.bytes.data() + at));
}

std::optional<int32_t> put_text(ArgumentArea& area, uint32_t slot, const qe_wchar* text) {
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(text)))
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(text));
  const size_t at = 4 * static_cast<size_t>(slot);
  if (at + 2 > area.bytes.size()) return std::nullopt;

  // The area's own end bounds the copy too, whatever the caller said about D.
  const size_t fits = (area.bytes.size() - at) / 2 - 1;
  const size_t limit = std::min(inline_text_limit(area.data_size, area.queued, slot), fits);
  const size_t length = std::min(text_length(text), limit);
  uint8_t* out = area.bytes.data() + at;
  for (size_t i = 0; i < length; ++i) store16(out + 2 * i, text[i]);
  store16(out + 2 * length, 0);
  return static_cast<int32_t>(slot_address(area, slot));
}

bool put_block(ArgumentArea& area, uint32_t slot, std::span<const uint8_t> block) {
  const size_t at = 4 * static_cast<size_t>(slot);
  if (at > area.bytes.size() || block.size() > area.bytes.size() - at) return false;
  std::copy(block.begin(), block.end(), area.bytes.begin() + at);
  return true;
}

size_t text_list_size(const qe_wchar* const* list, int32_t count) {
  if (!list || count <= 0) return 0;
  size_t size = 0;
  for (int32_t i = 0; i < count; ++i) {
    // A missing line counts as an empty one.
    const size_t length = list[i] ? text_length(list[i]) : 0;
    const bool last = i == count - 1;
    size += length + ((!last || length == 0) ? 1 : 0);
  }
  return size;
}

std::u16string format_argument(char letter, int32_t value, const ArgumentTextReader& read_text) {
  switch (letter) {
    case 'h':
      return hex_by_size(value);
    case 's':
      if (value == 0) return u"NULL";
      if (_qe_addr_check(value) && read_text) return read_text(value);
      return decimal(value);
    default:
      return decimal(value);
  }
}

}  // namespace qe
