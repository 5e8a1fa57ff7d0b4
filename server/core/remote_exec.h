// Starting a program for a local client from its "create_process_<pid>"
// block: command line, working directory and environment, never a shell.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

struct ProgramStart {
  bool found = false;   // the block exists
  int32_t pid = -1;     // the started program, -1 when none
  int error = 0;        // errno of a failed start (EINVAL: no command)
  std::string command;  // the block's command line, trailing '&' and blanks removed
};

// The directory and environment are the block's units at those offsets.
ProgramStart start_block_program(int32_t pid, int64_t directory_at, int64_t environment_at);

}  // namespace qe
