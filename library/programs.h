/* Starting programs. */
#ifndef QE_PROGRAMS_H
#define QE_PROGRAMS_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Starts a command line as a new process (split into arguments by the
   library's rules, never through a shell). Mode 0: QEPARENT is the own
   process and the call waits for the program's end (result 0). Any other
   mode: QEPARENT=-1, no wait for the end; unless bit 1 (2) is set and while
   this process knows a task table, it waits up to 50 x 64 ms for the program
   to register. Result: the process number, 0, or -1. */
QE_API int qe_systemA(const char* command, int mode);

/* Posts {message, wparam, lparam} to the message port of process pid (what a
   thread message is on the original platform); 1 when posted, else 0. */
QE_API int qe_dll_post_message(int32_t pid, uint32_t message, int32_t wparam, int32_t lparam);

/* Installs a procedure that runs between the rounds of qe_systemA's wait for a
   registration (the server serves its new-task fifo there); NULL removes it. */
QE_API void _qe_set_system_wait_proc(void (*proc)(void));

QE_END_DECLS

#ifdef __cplusplus
#include <string>
#include <string_view>
#include <vector>

namespace qe {

// Splits a command line: blanks, tabs, CR and LF separate; a double quote that
// opens an argument starts a quoted part whose quotes are dropped, one inside an
// argument starts a quoted part whose quotes are kept; at most 63 arguments.
std::vector<std::string> split_command_line(std::string_view line);

}  // namespace qe
#endif

#endif
