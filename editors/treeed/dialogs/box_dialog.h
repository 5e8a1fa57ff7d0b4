// Plain boxes and group boxes: caption (own or from the text pool), design,
// up to four colours and the two-colour style.
#pragma once
#include <cstdint>

namespace qe::treeed {

inline constexpr int kBoxDialogTree = 17;

// 1 when the dialog ended with OK.
int box_properties_dialog(int tree, int object);
// Fits the controls to the chosen design kind and variant.
void box_design_controls();
// The style code of a position of the two-colour selector and back (a code
// not offered shows position 0).
uint8_t box_style_code(int position);
int box_style_position(uint8_t code);

}  // namespace qe::treeed
