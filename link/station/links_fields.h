// The fields of one command record as its layout row gives them, and the
// answer values an executor leaves for the answer frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/frames/command_layouts.h"

namespace qe::link {

inline constexpr int kFieldSlots = 16;

struct LinksFields {
  int32_t s[kFieldSlots] = {};
  bool text[kFieldSlots] = {};  // a text came, not its int32
  std::u16string w[kFieldSlots];
  std::string a[kFieldSlots];
  std::vector<uint8_t> b[kFieldSlots];

  // The text; null when the field said none (0 or -1).
  const char16_t* W(int k) const { return text[k] ? w[k].c_str() : nullptr; }
  const char* A(int k) const { return text[k] ? a[k].c_str() : nullptr; }
  // Bytes of field k as 32-bit words in this host's order.
  std::vector<int32_t> words(int k) const;
};

struct LinksOut {
  int32_t v[kFieldSlots] = {};
  std::u16string t[kFieldSlots];
  std::string t8[kFieldSlots];
  std::vector<uint8_t> b[kFieldSlots];
  std::u16string area_text;
  std::vector<uint8_t> extra;  // after the row's answer fields
};

// Optional texts: a next word of 0 or -1 is no text and is taken (the
// number lands in `value`); else the text, bounded by the frame. True for a
// text.
bool links_take_text16(std::u16string& out, int32_t& value);
bool links_take_text8(std::string& out, int32_t& value);

// The row's request fields in order; a row sent as all its slots (or none)
// reads `all_slots` int32 values.
void links_read_fields(const CommandLayout* row, int all_slots, LinksFields& f);
// The row's answer fields from `o`, for the result in links().result, then
// o.extra.
void links_put_answer(const CommandLayout* row, const LinksOut& o);

// Text formatting off for a call that takes a format, restored afterwards:
// a '%' in forwarded text must never be read as a mark.
class LinksUnformatted {
 public:
  LinksUnformatted();
  ~LinksUnformatted();
  LinksUnformatted(const LinksUnformatted&) = delete;
  LinksUnformatted& operator=(const LinksUnformatted&) = delete;

 private:
  int before_;
};

}  // namespace qe::link
