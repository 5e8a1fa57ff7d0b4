// Character tables of the script shaper and the bidirectional ordering (data only).
#ifndef QE_SERVER_TEXT_SCRIPT_TABLES_H
#define QE_SERVER_TEXT_SCRIPT_TABLES_H

#include <cstdint>

namespace qe {

// A run of `count` codes starting at `first`; tables of them are sorted by `first`.
struct CharRange {
  char16_t first;
  uint16_t count;
};

// A conjunct C1 virama C2; tables of them are sorted by (first, second) and the
// glyph is the table's first glyph plus the pair's index.
struct ConjunctPair {
  char16_t first;
  char16_t second;
};

// A letter and its contextual presentation forms (0 where the letter has none).
struct ArabicForms {
  char16_t letter;
  char16_t final_form;
  char16_t initial_form;
  char16_t medial_form;
};

// The numbering of the bidirectional classes.
enum class BidiClass : uint8_t {
  ON, L, R, AN, EN, AL, NSM, CS, ES, ET, BN, S, WS, B, RLO, RLE, LRO, LRE, PDF
};
inline constexpr int kBidiClassCount = 19;

struct BidiRange {
  char16_t first;
  uint16_t count;
  BidiClass bidi_class;
};

inline constexpr int kCombiningRangeCount = 27;
inline constexpr int kPunctuationRangeCount = 75;
inline constexpr int kDevanagariConjunctCount = 29;
inline constexpr int kBengaliConjunctCount = 255;
inline constexpr int kBengaliHalfFormCount = 29;
inline constexpr int kArabicFormCount = 74;
inline constexpr int kBidiRangeCount = 90;

extern const CharRange kCombiningRanges[kCombiningRangeCount];
extern const CharRange kPunctuationRanges[kPunctuationRangeCount];
extern const ConjunctPair kDevanagariConjuncts[kDevanagariConjunctCount];
extern const ConjunctPair kBengaliConjuncts[kBengaliConjunctCount];
extern const char16_t kBengaliHalfForms[kBengaliHalfFormCount];
extern const ArabicForms kArabicForms[kArabicFormCount];
extern const BidiRange kBidiRanges[kBidiRangeCount];

}  // namespace qe

#endif
