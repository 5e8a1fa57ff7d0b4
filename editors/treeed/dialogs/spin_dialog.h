// Spin controls: length, position and the spin text (format and two
// numbers), handling, hotkey, colours, font and the variable link of code 5.
#pragma once

namespace qe::treeed {

inline constexpr int kSpinDialogTree = 3;

// 1 when the dialog ended with OK.
int treeed_spin_dialog(int tree, int object);

}  // namespace qe::treeed
