#include "editors/resed/tree_codes.h"

#include "editors/resed/resed_state.h"
#include "library/Sarvint9.h"

namespace qe::resed {

int icon_number_at(const std::u16string& line, size_t at) {
  if (at + kIconUnits > line.size() || line[at] != kIconCode) return -1;
  long value = 0;
  bool digits = false;
  for (size_t i = at + 3; i < at + kIconUnits; ++i) {
    const char16_t c = line[i];
    if (c == u' ' && !digits) continue;
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
    digits = true;
  }
  return digits ? static_cast<int>(value) : -1;
}

std::u16string form_icon(int icon) { return object_icon(designer().form_rsc, QE_ICON_POOL, icon); }

std::u16string object_icon(int rsc, int tree, int object) {
  char16_t buffer[kIconUnits + 1] = {};
  if (qe_make_text_iconW(buffer, rsc, tree, object) != kIconUnits) return u"";
  return std::u16string(buffer, kIconUnits);
}

std::u16string bold_control() {
  char16_t buffer[kControlUnits + 1] = {};
  qe_make_text_ctrlW(buffer, 58, -1, -1, -1);
  return std::u16string(buffer, kControlUnits);
}

std::u16string widen(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char c : text) out += char16_t(c);
  return out;
}

std::string narrow(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out += c < 256 ? char(c) : '?';
  return out;
}

}  // namespace qe::resed
