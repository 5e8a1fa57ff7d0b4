// The standard buttons of a message box and the order they are laid out in.
// The server lays the box out by this order and the library's box loop takes
// the default button from it, so that both agree on what Return answers.
#pragma once
#include <cstdint>

#include "library/qe_export.h"

namespace qe {

inline constexpr int32_t kButtonCancel = 9, kButtonOk = 14, kButtonContinue = 17, kButtonYes = 18,
                         kButtonNo = 19;

// Moves the given types (-1 none) to the front and puts known combinations
// into their fixed order; the number of buttons (0..3).
QE_API int32_t normalize_dialog_buttons(int32_t* b1, int32_t* b2, int32_t* b3);

// The type of the box's default button, the last one laid out; -1 for none.
QE_API int32_t default_dialog_button(int32_t b1, int32_t b2, int32_t b3);

}  // namespace qe
