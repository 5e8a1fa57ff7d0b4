// The codes of a window-list line: tree codes at its start, an inline icon of
// eight units, text controls of four. The server draws the branch lines and
// icons from them; the designer reads names and icon numbers back from them.
#pragma once
#include <string>

namespace qe::resed {

constexpr char16_t kBlank = 16, kVertical = 17, kLeaf = 18, kCollapsed = 19, kExpanded = 20, kLastLeaf = 21,
                   kLastCollapsed = 22, kLastExpanded = 23;
constexpr char16_t kIconCode = 4, kTextControl = 0xFFFF;
constexpr int kIconUnits = 8, kControlUnits = 4;
// Icons are numbered 0x8000 + n for the library's built-in symbols.
constexpr int kSymbol = 0x8000;

inline bool is_tree_code(char16_t c) { return c >= 16 && c <= 31; }
inline bool is_glyph(char16_t c) { return c >= kLeaf && c <= kLastExpanded; }
inline bool is_expandable(char16_t c) {
  return c == kCollapsed || c == kExpanded || c == kLastCollapsed || c == kLastExpanded;
}
inline bool is_open(char16_t c) { return c == kExpanded || c == kLastExpanded; }
// 19 <-> 20 and 22 <-> 23; anything else stays.
inline char16_t swapped_glyph(char16_t c) {
  switch (c) {
    case kCollapsed: return kExpanded;
    case kExpanded: return kCollapsed;
    case kLastCollapsed: return kLastExpanded;
    case kLastExpanded: return kLastCollapsed;
    default: return c;
  }
}

// The number of leading tree codes.
inline size_t prefix_length(const std::u16string& line) {
  size_t n = 0;
  while (n < line.size() && is_tree_code(line[n])) ++n;
  return n;
}

// The number of the inline icon at `at`, -1 when none starts there.
int icon_number_at(const std::u16string& line, size_t at);

// An inline icon of the designer's icon pool (or a built-in symbol).
std::u16string form_icon(int icon);
// The inline icon of (resource, tree, object); empty when it cannot be written.
std::u16string object_icon(int rsc, int tree, int object);
// A text control: attribute 58, colour and font unchanged.
std::u16string bold_control();

std::u16string widen(const std::string& text);
std::string narrow(const std::u16string& text);

}  // namespace qe::resed
