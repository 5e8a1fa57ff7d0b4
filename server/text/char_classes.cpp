// Character classes of the script shaper: range tables and the Indic classes.
#include "server/text/scripts.h"

namespace qe {
namespace {

constexpr bool within(char16_t c, char16_t first, char16_t last) { return c >= first && c <= last; }

}  // namespace

int find_char_range(const CharRange* table, int count, int search_size, char16_t code) {
  if (!table || count <= 0) return -1;
  // Uniform binary search: the steps halve from search_size / 2, so the last
  // entry whose first code is at or below `code` is found in log2(size) steps.
  int pos = -1;
  for (int step = search_size / 2; step > 0; step /= 2)
    if (pos + step < count && table[pos + step].first <= code) pos += step;
  if (pos < 0) return -1;
  return code - table[pos].first < table[pos].count ? pos : -1;
}

bool is_punctuation_char(char16_t code) {
  static const int size = qe_calculate_binary_search_size(kPunctuationRangeCount);
  return find_char_range(kPunctuationRanges, kPunctuationRangeCount, size, code) >= 0;
}

bool is_combining_char(char16_t code) {
  static const int size = qe_calculate_binary_search_size(kCombiningRangeCount);
  return find_char_range(kCombiningRanges, kCombiningRangeCount, size, code) >= 0;
}

bool is_indic_consonant(char16_t c) {
  return within(c, 0x0904, 0x0939) || within(c, 0x0958, 0x095F) || within(c, 0x0985, 0x09B9) ||
         within(c, 0x09DC, 0x09DF) || c == 0x09F0 || c == 0x09F1 ||
         within(c, 0xE100, 0xE2FF);  // conjunct glyphs stand for consonants
}

bool is_indic_dependent_sign(char16_t c) {
  return within(c, 0x0900, 0x0903) || c == 0x093C || within(c, 0x093E, 0x094C) || c == 0x094E ||
         within(c, 0x0951, 0x0955) || c == 0x0962 || c == 0x0963 || within(c, 0x0980, 0x0983) ||
         c == 0x09BC || within(c, 0x09BE, 0x09CC) || c == 0x09D7 || c == 0x09E2 || c == 0x09E3;
}

bool is_virama(char16_t c) { return c == 0x094D || c == 0x09CD; }

}  // namespace qe
