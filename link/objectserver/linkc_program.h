// The QeLinkC program: its start-up, the listener, and the start of a
// session for each accepted station.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/objectserver/linkc_connect.h"

namespace qe::link {

inline constexpr long kDefaultListenPort = 29124;
inline constexpr long kHandedOverPort = 3;

// What the command line and the environment decided, and the station of the
// connection at hand.
struct LinkcProgram {
  std::vector<std::string> args;  // every argument after argv[0]
  std::string argument_string;  // each argument and a blank, at most 255 characters
  std::string display_at_start;  // QEDISPLAY as started, for the remote start
  int32_t task_slots = 32;
  long port = -1;  // -1: the listener
  long last_port = 29125;
  int32_t language = 1;
  std::string language_option;  // the code of a known "-l=" before "-e"
  bool debug = false, rd = false, log = false;
  int32_t events = -1;  // "-events=" when given
  std::string install_dir;
  std::string peer;  // the station's address, "%d.%d.%d.%d"
  uint8_t peer_bytes[4] = {};
  ConnectRequest request;
  bool login_due = false;  // handed over: the listener found no account for the request
};
LinkcProgram& linkc_program();

// The whole program; returns only the exit code of a start that failed.
int linkc_main(int argc, char** argv);

std::string linkc_banner();
std::string linkc_usage();

// The listening socket on "-port=", the service "varnok" or 29124; -1 when
// it cannot be made (reported).
int linkc_listen();
// Accepts stations until one is taken as this session's; listeners never
// return. The accepted socket.
int linkc_accept_loop(int listen_socket);

// What follows an accepted request: false when the connection was only
// handled here (remote start, session started, refused) and the caller goes
// on accepting.
bool linkc_after_request(int socket, uint32_t session_port);

// A handed-over session's request from its command line.
void linkc_handed_over_request(ConnectRequest* request);

// The session from the answered request on; never returns.
[[noreturn]] void linkc_run_session(int socket);

}  // namespace qe::link
