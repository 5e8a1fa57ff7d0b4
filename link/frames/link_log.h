// The link programs' log lines (standard output) and the API protocol lines
// of the frame layer. Tests can collect the log lines instead of reading the
// programs' output.
#pragma once

#include <string>

namespace qe::link {

void link_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While on, log lines are also kept, in order, for link_log_taken().
void link_log_capture(bool on);
std::string link_log_taken();

// While on, the stand-ins that end the program return to their caller
// instead, which then stops what it was doing (tests run in one process).
void link_keep_running(bool on);
bool link_keeps_running();

}  // namespace qe::link
