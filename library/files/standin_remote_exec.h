// Stand-in until remote execution through the display link exists.
#pragma once

#include "qe_export.h"

extern "C" {
// Starts `command` in `path` on the station of `connection`: the start's
// result, or -1.
QE_API int qe_remote_execA(const char* command, const char* path, int mode, int connection);
}
