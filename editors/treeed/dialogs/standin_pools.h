// Until the pool editor and the picture dialogs are built.
#pragma once
#include <cstdint>

namespace qe::treeed {

// The entry chosen in a pool of the given kinds; -1 when none was chosen.
int pool_dialog(int kinds, int mode, int current, int start_page, int* pool_out);
// Enables the HMI page of a dialog's register when a project is open.
void hmi_page_enable(int tree, int reg);

}  // namespace qe::treeed
