// The shaped Devanagari and Bengali forms a font must carry: every private-use
// code the server's shaper can give, with the text that draws it.
#pragma once
#include <string>
#include <vector>

namespace qe::ttf2qef {

enum class Trim { None, RightKhandaTa, LeftKa, RightVa };

struct IndicForm {
  char16_t code = 0;
  std::u16string text;
  Trim trim = Trim::None;
  bool reph_pass = false;  // Bengali reph forms: drawn after all others with RA and virama in front
};

// In ascending code order. Bengali: the signs, half forms, YA-phala, the
// conjuncts and their reph forms (code + 0x200).
[[nodiscard]] std::vector<IndicForm> bengali_forms();
// The signs alone, half forms (VA appended and trimmed), the reph after its
// syllable, the conjuncts and the forms with RA before and after a consonant.
[[nodiscard]] std::vector<IndicForm> devanagari_forms();

}  // namespace qe::ttf2qef
