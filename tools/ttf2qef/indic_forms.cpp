// Both tables follow the shaper's own rules and its conjunct tables, so a code
// it gives always has its glyph here.
#include "tools/ttf2qef/indic_forms.h"

#include <map>

#include "server/text/scripts.h"

namespace qe::ttf2qef {
namespace {

constexpr char16_t kDevanagariVirama = 0x094D, kDevanagariRa = 0x0930, kVa = 0x0935;
constexpr char16_t kBengaliVirama = 0x09CD, kKa = 0x0995, kBengaliYa = 0x09AF;
constexpr char16_t kKhandaTa = 0x09CE;
constexpr char16_t kYaPhala = 0xE0AF, kRephAfter = 0xE056;
constexpr char16_t kBengaliConjunctBase = 0xE100, kDevanagariConjunctBase = 0xE500;
constexpr char16_t kBengaliReph = 0x200;

constexpr bool within(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

char16_t sign_code(char16_t c) { return static_cast<char16_t>(0xE000 + (c & 0xFF)); }

// Units the shaper turns into U+E000 + their low byte.
bool shaped_alone(char16_t c) { return is_indic_dependent_sign(c) || is_virama(c); }

bool devanagari_ligature_consonant(char16_t c) { return within(c, 0x0915, 0x0939) || within(c, 0x0958, 0x095F); }

std::vector<IndicForm> in_order(const std::map<char16_t, IndicForm>& forms) {
  std::vector<IndicForm> out;
  out.reserve(forms.size());
  for (const auto& [code, form] : forms) out.push_back(form);
  return out;
}

}  // namespace

std::vector<IndicForm> bengali_forms() {
  std::map<char16_t, IndicForm> f;
  for (char16_t c = 0x0980; c <= 0x09FF; ++c)
    if (shaped_alone(c)) f[sign_code(c)] = {sign_code(c), {c}};
  for (int i = 0; i < kBengaliHalfFormCount; ++i) {
    const char16_t c = kBengaliHalfForms[i];
    const char16_t code = static_cast<char16_t>(c - 0x0900 + 0xE000);
    f[code] = {code, {c, kBengaliVirama, kKhandaTa}, Trim::RightKhandaTa};
  }
  f[kYaPhala] = {kYaPhala, {kKa, kBengaliVirama, kBengaliYa}, Trim::LeftKa};
  for (int i = 0; i < kBengaliConjunctCount; ++i) {
    const ConjunctPair& p = kBengaliConjuncts[i];
    const auto code = static_cast<char16_t>(kBengaliConjunctBase + i);
    f[code] = {code, {p.first, kBengaliVirama, p.second}};
    const auto reph = static_cast<char16_t>(code + kBengaliReph);
    f[reph] = {reph, {p.first, kBengaliVirama, p.second}, Trim::None, true};
  }
  return in_order(f);
}

std::vector<IndicForm> devanagari_forms() {
  std::map<char16_t, IndicForm> f;
  for (char16_t c = 0x0900; c <= 0x097F; ++c)
    if (c <= 0x0903 || within(c, 0x093C, 0x0955) || shaped_alone(c)) f[sign_code(c)] = {sign_code(c), {c}};
  for (char16_t c = 0x0915; c <= 0x095F; ++c) {
    if (!devanagari_ligature_consonant(c)) continue;
    const char16_t code = sign_code(c);
    f[code] = {code, {c, kDevanagariVirama, kVa}, Trim::RightVa};
    const auto reph = static_cast<char16_t>(c + 0xDD00);  // RA virama C as one glyph
    f[reph] = {reph, {kDevanagariRa, kDevanagariVirama, c}};
    const auto rakar = static_cast<char16_t>(c + 0xDD80);  // C virama RA
    f[rakar] = {rakar, {c, kDevanagariVirama, kDevanagariRa}};
  }
  f[kRephAfter] = {kRephAfter, {kDevanagariRa, kDevanagariVirama, kDevanagariRa}};
  for (int i = 0; i < kDevanagariConjunctCount; ++i) {
    const ConjunctPair& p = kDevanagariConjuncts[i];
    const auto code = static_cast<char16_t>(kDevanagariConjunctBase + i);
    f[code] = {code, {p.first, kDevanagariVirama, p.second}};
  }
  return in_order(f);
}

}  // namespace qe::ttf2qef
