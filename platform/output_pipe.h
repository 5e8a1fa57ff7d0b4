// A command run through the system shell with its output on a pipe, read in
// chunks while the caller keeps its own event loop alive between reads.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace qe::platform {

class OutputPipe {
 public:
  OutputPipe() = default;
  ~OutputPipe();
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;

  // Runs `command` through /bin/sh -c with standard output and standard
  // error on the pipe (compilers write their messages to standard error).
  // False with errno set when it cannot start.
  [[nodiscard]] bool open(const std::string& command);

  enum class Read { Data, Timeout, End };
  // Appends what arrives within `timeout_ms` to `out`, at most `max` bytes.
  Read read_some(std::string& out, size_t max, int timeout_ms);

  // Ends the command (its whole process group) without waiting for it to
  // finish on its own; a no-op once it has ended.
  void stop();
  // Closes the pipe and reaps the command; its exit code, or -1.
  int close();

  pid_t pid() const { return pid_; }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
};

}  // namespace qe::platform
