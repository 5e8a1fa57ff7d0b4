// Stand-in until remote execution through the display link exists.
#include "library/files/standin_remote_exec.h"

extern "C" {

// Starts `command` in `path` on the station of `connection`; no station is reached yet.
QE_API int qe_remote_execA(const char* command, const char* path, int mode, int connection) {
  (void)command, (void)path, (void)mode, (void)connection;
  return -1;
}

}  // extern "C"
