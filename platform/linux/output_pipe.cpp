#include "platform/output_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace qe::platform {

OutputPipe::~OutputPipe() {
  if (pid_ > 0) stop();
  close();
}

bool OutputPipe::open(const std::string& command) {
  if (fd_ >= 0 || pid_ > 0) {
    errno = EBUSY;
    return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    errno = e;
    return false;
  }
  if (pid == 0) {
    // Its own process group, so that stopping it reaches what the shell started.
    setpgid(0, 0);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    const int null_in = ::open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, 0);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);
  ::close(fds[1]);
  fd_ = fds[0];
  pid_ = pid;
  return true;
}

OutputPipe::Read OutputPipe::read_some(std::string& out, size_t max, int timeout_ms) {
  if (fd_ < 0) return Read::End;
  pollfd p{fd_, POLLIN, 0};
  int n = poll(&p, 1, timeout_ms);
  if (n < 0 && errno == EINTR) return Read::Timeout;
  if (n == 0) return Read::Timeout;
  if (n < 0) return Read::End;
  char buf[4096];
  if (max > sizeof buf) max = sizeof buf;
  ssize_t got;
  do got = ::read(fd_, buf, max);
  while (got < 0 && errno == EINTR);
  if (got <= 0) return Read::End;
  out.append(buf, size_t(got));
  return Read::Data;
}

void OutputPipe::stop() {
  if (pid_ <= 0) return;
  if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
    pid_ = -1;
    return;
  }
  kill(-pid_, SIGTERM);
  kill(pid_, SIGTERM);
}

int OutputPipe::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t r;
  do r = waitpid(pid_, &status, 0);
  while (r < 0 && errno == EINTR);
  pid_ = -1;
  if (r < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace qe::platform
