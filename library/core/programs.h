/* Starting programs. Command lines are split into argument vectors by the
   library's own rules and started directly, never through a shell. */
#ifndef QE_PROGRAMS_H
#define QE_PROGRAMS_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Starts a command line. Mode 0: QEPARENT is the own process and the call
   waits for the program's end; mode 2: the same, and qe_systemA waits too;
   any other mode: QEPARENT=-1, no wait for the end, and (unless bit 1 is set)
   qe_systemA of a connected process waits up to 50 x 64 ms for the program to
   register. Bits 16..23 are ignored. A connected process that does not wait
   has the server start the program with its directory and environment.
   Result: the process number, 0 (qe_systemA in mode 0 and whenever the
   process is not connected), or -1. */
QE_API int qe_systemA(const char* command, int mode);
QE_API int qe_systemW(const qe_wchar* command, int mode);

/* The start underneath: without a final "&" it waits for the program's end;
   with one, it does not. The process number, or -1. */
QE_API int qe_dll_system(const char* command);
QE_API int qe_dll_systemW(const qe_wchar* command);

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
QE_API std::vector<std::string> split_command_line(std::string_view line);

// Starts argv without waiting, with exactly `envp` and in `directory` (empty:
// the own one); the program is reaped by reap_started_programs. The pid, or
// -1 with errno set.
QE_API int spawn_detached(const std::vector<std::string>& argv, const std::vector<std::string>& envp,
                   const std::string& directory);
// Reaps the programs this process started without waiting that have ended.
QE_API void reap_started_programs();

// True when `pid` is still the process whose start time (clock ticks since
// boot, from /proc) is `start_time`: a process started later has taken over a
// reused pid and must be left alone. An unknown start time (0) matches nothing.
[[nodiscard]] QE_API bool same_process(int32_t pid, uint64_t start_time);

}  // namespace qe
#endif

#endif
