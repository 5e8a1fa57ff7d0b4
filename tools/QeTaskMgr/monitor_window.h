// The monitor's window: the trace page with its timeline and text lines, the
// statistics pages, profiles, the settings file and the event loop.
#pragma once
#include <string>

namespace qe::taskmgr {

struct StartOptions {
  std::string other_display;  // "-d=": record another display
  bool frame_attribute = false;  // "-f"
  std::string profile;        // an ".api" argument
};

// Runs the monitor once registered; the exit status.
int run_monitor(const StartOptions& options);

// The usage lines of "-?".
void print_usage();

}  // namespace qe::taskmgr
