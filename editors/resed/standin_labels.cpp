// Stand-in: each label read from the form when asked, no language table.
#include "editors/resed/standin_labels.h"

#include <vector>

#include "editors/resed/resed_state.h"
#include "library/Sarvint9.h"

namespace qe::resed {
namespace {

// Text numbers of the labels in the form's text pool; -1: no text.
int label_source(int label) {
  static constexpr int kFirst[] = {6, 7, 8, 9, 10, 11, 12, 13, 1, 43, 14, 15, 40};
  static constexpr int kLater[] = {31, 32, 65, 66, 67, 70, 68, 69};
  if (label >= 0 && label <= 12) return kFirst[label];
  if (label >= 30 && label <= 37) return kLater[label - 30];
  return -1;
}

}  // namespace

std::u16string label_text(int label) {
  const int number = label_source(label);
  if (number < 0 || designer().form_rsc < 0) return u"";
  std::vector<char16_t> buffer(1 << 16, 0);
  {
    CurrentRsc form(designer().form_rsc);
    qe_get_textW(QE_TEXT_POOL, number, buffer.data(), -1);
  }
  buffer.back() = 0;
  std::u16string text(buffer.data());
  if (text.size() > 100) text.resize(100);
  return text;
}

}  // namespace qe::resed
