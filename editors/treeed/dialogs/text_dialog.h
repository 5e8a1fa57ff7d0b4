// Text objects: the text (own or from the text pool), alignment, frame,
// colours, font and, with an HMI project, the TEXT and TEXT_COLOR links.
#pragma once
#include <cstdint>

namespace qe::treeed {

inline constexpr int kTextDialogTree = 6;

// 1 when the dialog ended with OK.
int treeed_text_dialog(int tree, int object);
// The alignment switch an attr shows (first bit in reading order), and the bit of a switch.
int text_alignment_switch(uint32_t attr);
uint32_t text_alignment_bit(int control);
// The frame position an object shows.
int text_frame_position(uint32_t attr, uint8_t design);

}  // namespace qe::treeed
