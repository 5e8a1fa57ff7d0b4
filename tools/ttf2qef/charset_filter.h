// Which codes a conversion takes: the positions of the character-set selector,
// four of them backed by a code table of the installation.
#pragma once
#include <cstdint>

#include "library/Sarvint9.h"

namespace qe::ttf2qef {

inline constexpr int kCharsetPositions = 15;
inline constexpr int kBengaliPosition = 10;
inline constexpr int kDevanagariPosition = 11;

// The code table a position reads ("gb2312", ...), or null.
[[nodiscard]] const char* charset_table_name(int position);

// A selector position with its table loaded. Without the table a table position
// takes every code.
class CharsetFilter {
 public:
  explicit CharsetFilter(int position);
  // Takes `table` (may be null) instead of loading one; the filter frees it.
  CharsetFilter(int position, code_table* table);
  ~CharsetFilter();
  CharsetFilter(const CharsetFilter&) = delete;
  CharsetFilter& operator=(const CharsetFilter&) = delete;

  [[nodiscard]] bool admits(char32_t c) const;
  bool has_table() const { return table_ != nullptr; }
  // Codes from U+3000 up that the table maps, plus 256 for "ksx1001"'s jamo; 0 without a table.
  [[nodiscard]] int64_t coverage_base() const;

 private:
  [[nodiscard]] bool mapped(char32_t c) const;
  int position_;
  code_table* table_ = nullptr;
};

}  // namespace qe::ttf2qef
