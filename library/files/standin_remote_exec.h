// Stand-in until remote execution through the display link exists.
#pragma once

#include "qe_export.h"
#include "qe_types.h"

extern "C" {
// Starts `command` in `path` on the station of `connection`: the start's
// result, or -1.
QE_API int qe_remote_execA(const char* command, const char* path, int mode, int connection);
QE_API int qe_remote_execW(const qe_wchar* command, const qe_wchar* path, int mode, int connection);
// A connection to the station named by `station` ("host>"), or -1.
QE_API int qe_remote_connectA(const char* station, int rate, int mi, int md, int mh);
QE_API int qe_remote_shutdown(int connection);
// The characters up to and including the '>' of a station's path
// ("host>/dir", "host>c:/dir"), else 0; every '\' of the path becomes '/'.
QE_API int qe_is_remote_nameA(char* path);
QE_API int qe_is_remote_nameW(qe_wchar* path);
}
