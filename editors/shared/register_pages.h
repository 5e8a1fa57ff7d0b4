// Register pages that can be chosen or not, for the window editor's dialogs
// and the pool dialog alike.
#pragma once

namespace qe::editors {

// A page of a register that can be chosen or not; its controls stay as they are.
void enable_register_page(int tree, int reg, int page, bool on);

}  // namespace qe::editors
