// Arabic joining on visual-order text: contextual forms and lam-alef ligatures.
#include <algorithm>

#include "server/text/bidi.h"
#include "server/text/scripts.h"

namespace qe {
namespace {

constexpr char16_t kLrm = 0x200E;
constexpr char16_t kRlm = 0x200F;
// Fills the slot a ligature took over; it is a combining mark, so it draws nothing.
constexpr char16_t kLigatureFiller = 0x06FF;

const ArabicForms* forms_of(char16_t c) {
  const ArabicForms* end = kArabicForms + kArabicFormCount;
  const ArabicForms* hit =
      std::lower_bound(kArabicForms, end, c, [](const ArabicForms& f, char16_t key) { return f.letter < key; });
  return hit != end && hit->letter == c ? hit : nullptr;
}

bool joins_forward(char16_t c) {
  const ArabicForms* f = forms_of(c);
  return f && (f->initial_form || f->medial_form);
}

bool is_skipped(char16_t c) {
  const BidiClass cls = bidi_class(c);
  return cls == BidiClass::NSM || cls == BidiClass::BN;
}

// Index of the next letter at or after `i`, skipping marks; -1 at the end or at a ZWNJ.
int next_letter(const qe_wchar* text, int n, int i) {
  for (; i < n; ++i) {
    if (text[i] == kZwnj) return -1;
    if (!is_skipped(text[i])) return i;
  }
  return -1;
}

// The lam-alef ligature of alef `x` before lam `r` in visual order, or 0.
char16_t lam_alef(char16_t x, char16_t r) {
  if (r != 0x0644 && !(r >= 0x06B5 && r <= 0x06B8)) return 0;
  switch (x) {
    case 0x0622: return 0xFEF5;
    case 0x0623: return 0xFEF7;
    case 0x0625: return 0xFEF9;
    case 0x0627: return 0xFEFB;
    default: return 0;
  }
}

}  // namespace

int arabic_shape(const qe_wchar* text, qe_wchar* output) {
  if (!output) return 0;
  int n = 0;
  if (text)
    while (text[n]) ++n;
  int out = 0;
  bool left_joins = false;  // the unit written last took a final or medial form
  int i = 0;
  while (i < n) {
    const int marks = i;
    bool non_joining = false;
    for (; i < n && is_skipped(text[i]); ++i) {
      if (text[i] == kZwnj) non_joining = true;
      if (text[i] == kZwj) non_joining = false;
    }
    if (i == n) {
      std::copy(text + marks, text + n, output + out);
      out += n - marks;
      break;
    }
    const char16_t x = text[i];
    const ArabicForms* f = forms_of(x);
    const int r = next_letter(text, n, i + 1);
    int next = i + 1;
    int fillers = 0;
    char16_t shaped = x;
    bool joins_left_of_next = false;
    if (!f) {
      if (x == kLrm || x == kRlm) shaped = 0;
    } else if (non_joining) {
      // drawn as the letter itself
    } else if (char16_t ligature = r >= 0 ? lam_alef(x, text[r]) : 0) {
      const int rr = next_letter(text, n, r + 1);
      const bool final_form = rr >= 0 && joins_forward(text[rr]);
      shaped = static_cast<char16_t>(ligature + (final_form ? 1 : 0));
      joins_left_of_next = final_form;
      fillers = r - i;
      next = r + 1;
    } else {
      const bool right = r >= 0 && joins_forward(text[r]);
      char16_t form = 0;
      if (right && left_joins)
        form = f->medial_form;
      else if (right)
        form = f->final_form;
      else if (left_joins)
        form = f->initial_form;
      if (form) shaped = form;
      joins_left_of_next = form && right;
    }
    if (shaped) output[out++] = shaped;
    // The marks in front of a letter in visual order follow it logically.
    for (int k = i - 1; k >= marks; --k) output[out++] = text[k];
    for (int k = 0; k < fillers; ++k) output[out++] = kLigatureFiller;
    left_joins = joins_left_of_next;
    i = next;
  }
  output[out] = 0;
  return out;
}

qe_wchar arabic_base_of_form(qe_wchar code) {
  if (!code) return 0;
  for (const ArabicForms& f : kArabicForms)
    if (f.final_form == code || f.initial_form == code || f.medial_form == code) return f.letter;
  return 0;
}

}  // namespace qe
