#include "editors/shared/pools/char_class.h"

#include "editors/shared/pools/pool_tables.h"

namespace qe::pools {

namespace {
constexpr int kFirst = 0x20, kShown = 96;
}  // namespace

std::u16string char_class_field(const char16_t* table) {
  bool empty = true;
  for (int c = 1; c < 256 && empty; ++c) empty = table[c] == 0;
  std::u16string field;
  for (int c = kFirst; c < kFirst + kShown; ++c) {
    const char16_t v = empty ? static_cast<char16_t>(c) : table[c];
    field += v ? v : kRefusedMark;
  }
  return field;
}

void apply_char_class_field(char16_t* table, const std::u16string& field) {
  for (int i = 0; i < kShown; ++i) {
    const char16_t v = i < static_cast<int>(field.size()) ? field[static_cast<size_t>(i)] : 0;
    table[kFirst + i] = v == kRefusedMark ? 0 : v;
  }
}

ClassFieldStep char_class_key(std::u16string field, int caret, int key) {
  constexpr int kBackspace = 8, kDelete = 127;
  if (field.size() < static_cast<size_t>(kShown)) field.resize(kShown, kRefusedMark);
  caret = caret < 0 ? 0 : caret >= kShown ? kShown - 1 : caret;
  if (key == kDelete) {
    field[static_cast<size_t>(caret)] = kRefusedMark;
    if (caret < kShown - 1) ++caret;
  } else if (key == kBackspace && caret > 0) {
    --caret;
  }
  return {field, caret};
}

std::vector<std::string> font_exclusions() {
  std::vector<std::string> out = {"Courier", "Fixed", "Helvetica", "SansSerif", "Serif", "Times", "Symbol", "DeReded"};
  for (const PoolEntry& e : pool_table(kFontPool)) {
    std::string narrow;
    for (char16_t c : e.text) narrow += static_cast<char>(c < 0x100 ? c : '?');
    out.push_back(narrow);
  }
  return out;
}

}  // namespace qe::pools
