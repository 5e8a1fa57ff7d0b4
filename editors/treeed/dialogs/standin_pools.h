// Until the pool editor, the picture dialogs and the value colour dialog are built.
#pragma once
#include <cstdint>

namespace qe::treeed {

// The entry chosen in a pool of the given kinds; -1 when none was chosen.
int pool_dialog(int kinds, int mode, int current, int start_page, int* pool_out);
// Enables the HMI page of a dialog's register when a project is open.
void hmi_page_enable(int tree, int reg);
// Edits the low and high colour of a value link; 1 after OK.
int value_colour_dialog(int tree, int control, int32_t* low, int32_t* high, int32_t* percentage);

}  // namespace qe::treeed
