// Stand-in for what the error reporting will provide; the event functions
// call it under the name that family gives it.
#pragma once
#include <cstdint>

#include "qe_export.h"

namespace qe {
// A library dialog box is open and a language change waits for it.
bool dialog_language_change_pending();
}  // namespace qe
