// The client's crash report: a fault ends the program with a message naming
// the fault and the task instead of a silent core.
#pragma once
#include <signal.h>

#include <initializer_list>

#include "qe_export.h"

namespace qe {

// Installs the handlers for SIGSEGV, SIGILL, SIGFPE and SIGBUS on an
// alternate stack and ignores SIGPIPE (socket writes report EPIPE instead).
void install_crash_handlers();

// Runs `handler` for each of `signals` on an alternate stack (once: a fault
// inside it takes the default action) and ignores SIGPIPE.
using FaultHandler = void (*)(int signo, siginfo_t* info, void* context);
QE_API void install_fault_handler(FaultHandler handler, std::initializer_list<int> signals);

// The report of a fault: the signal's text and the exception's name with its
// detail line, as printed. Exposed for tests.
struct CrashTexts {
  const char* signal_text;  // NULL for a signal without one
  char exception[160];
};
QE_API void describe_crash(int signo, int code, const void* address, bool write_access, CrashTexts* out);
// Whether the fault of a signal handler's context was a write access.
QE_API bool fault_was_write(void* context);

}  // namespace qe
