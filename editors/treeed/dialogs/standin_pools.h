// Until the HMI pages of the property dialogs are built.
#pragma once

namespace qe::treeed {

// Enables the HMI page of a dialog's register when a project is open.
void hmi_page_enable(int tree, int reg);

}  // namespace qe::treeed
