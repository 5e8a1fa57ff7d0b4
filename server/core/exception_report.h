// The server's report of a fault: which request it was executing, the
// protocol saved when one is recorded, and a non-zero exit.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

// Handlers for SIGSEGV, SIGILL, SIGFPE, SIGBUS and SIGABRT on an alternate
// stack; SIGPIPE is ignored (a socket write reports EPIPE instead).
void install_exception_report();

// The lines of the report for the current call ("" when no request runs):
// "Task: ...\nTask-ID: ...\n", "Resource: ...\n" and the function line.
std::string exception_call_lines();

// Command whose handler faults on purpose (QE_TEST_FAULT, for the tests of
// the report); -1 when none is set.
int32_t test_fault_command();
[[noreturn]] void deliberate_fault();

}  // namespace qe
