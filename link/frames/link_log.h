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

}  // namespace qe::link
