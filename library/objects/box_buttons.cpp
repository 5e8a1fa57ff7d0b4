#include "library/objects/box_buttons.h"

#include <algorithm>
#include <array>

namespace qe {

int32_t normalize_dialog_buttons(int32_t* b1, int32_t* b2, int32_t* b3) {
  std::array<int32_t, 3> b{*b1, *b2, *b3};
  // Every missing button moves behind the given ones, also two in a row.
  std::stable_partition(b.begin(), b.end(), [](int32_t t) { return t != -1; });
  const auto has = [&](int32_t t) { return std::find(b.begin(), b.end(), t) != b.end(); };
  const bool cancel = has(kButtonCancel), ok = has(kButtonOk), cont = has(kButtonContinue), yes = has(kButtonYes),
             no = has(kButtonNo);
  if (cancel && cont && !ok && !yes && !no) b = {kButtonCancel, kButtonContinue, -1};
  else if (cancel && ok && !yes && !cont && !no) b = {kButtonCancel, kButtonOk, -1};
  else if (no && cont && yes && !cancel && !ok) b = {kButtonNo, kButtonContinue, kButtonYes};
  else if (no && cancel && yes && !ok) b = {kButtonNo, kButtonCancel, kButtonYes};
  else if (no && yes && !cancel && !ok && !cont) b = {kButtonNo, kButtonYes, -1};
  *b1 = b[0], *b2 = b[1], *b3 = b[2];
  return int32_t(std::count_if(b.begin(), b.end(), [](int32_t t) { return t != -1; }));
}

int32_t default_dialog_button(int32_t b1, int32_t b2, int32_t b3) {
  const int32_t n = normalize_dialog_buttons(&b1, &b2, &b3);
  const int32_t laid_out[3] = {b1, b2, b3};
  return n > 0 ? laid_out[n - 1] : -1;
}

}  // namespace qe
