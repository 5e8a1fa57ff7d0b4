// Session instances: a server of its own for each browser that names a
// program, started with the browser's connection as its descriptor 0.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qe {

// Starts a session instance for the requested program on connection `fd`;
// its process id, or -1 when the session was refused.
pid_t httpd_start_session(int fd);

// A session instance: what it was started with.
struct WebSession {
  pid_t pid = -1;
  uint64_t start_time = 0;
  uint32_t peer = 0;
  int32_t number = 0;
};
std::vector<WebSession>& web_sessions();

// The program a session runs for a requested one: a desktop asked for by
// name ("Desktop", "desktop") is the desktop program.
std::string session_program(const std::string& requested);
// The argument vector of a session instance for `program` of `peer`.
std::vector<std::string> session_arguments(const std::string& program, uint32_t peer, int32_t number);

}  // namespace qe
