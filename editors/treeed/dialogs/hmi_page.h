// The HMI page of a property dialog's register: the last designed page,
// which the API page follows.
#pragma once

namespace qe::treeed {

// The second-to-last page of the register is enabled only when the editor
// was started with "-hmi=".
void hmi_page_enable(int tree, int reg);

}  // namespace qe::treeed
