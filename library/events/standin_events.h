// Stand-ins for what the task calls and the error reporting will provide; the
// event functions call them under the names those families give them.
#pragma once
#include <cstdint>

#include "qe_export.h"

extern "C" {
// The task index of process `pid`, -1 when no task has it.
QE_API int qe_is_task(int32_t pid);
}

namespace qe {
// A library dialog box is open and a language change waits for it.
bool dialog_language_change_pending();
}  // namespace qe
