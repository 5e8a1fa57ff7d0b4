// Switch boxes and the four arrow boxes: selection behaviour, initial state,
// group, two colours and, for arrow boxes, the design.
#pragma once
#include <cstdint>

namespace qe::treeed {

inline constexpr int kSwitchBoxDialogTree = 12;

// 1 when the dialog ended with OK.
int treeed_switch_box_dialog(int tree, int object);

}  // namespace qe::treeed
