// Running a command for the list: its output in chunks, formatted in make
// mode, with events polled between reads.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/QeList/make_lines.h"

namespace qe {

// What the event poll reports to the runner.
enum class RunSignal { None, Stop, Interrupt };

struct ListRun {
  bool make_mode = false;
  // Called for every list line to append (a chunk that is not only a
  // newline) with the chunk as read; a double click needs the raw text.
  std::function<void(const std::string& shown, const std::string& raw)> on_line;
  // Polled at most every 100 ms while output is read or awaited.
  std::function<RunSignal()> poll;
};

struct ListRunResult {
  bool started = false;
  bool interrupted = false;
  MakeState make;
  std::vector<std::string> raw;        // every chunk as read
  std::vector<std::string> end_lines;  // appended in one call at the end
};

// Maps a list event to the runner's signal: the window closing, the tool
// ending and the interrupt keys (3, 5, 0x7f).
RunSignal run_signal_of(int event, int key);

ListRunResult run_list_command(const std::string& command, const ListRun& run);

// The first word of a command, for the message when it cannot start.
std::string first_word(const std::string& command);

}  // namespace qe
