// What follows an accepted connection request: the remote start of a
// station program, the start of a session process, or the answer.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/programs.h"
#include "library/core/signals.h"
#include "library/resources/languages.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_login.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_session.h"
#include "server/core/options.h"
#include "server/core/server.h"

extern char** environ;

namespace qe::link {
namespace {

// Bits the mask drops that a handed-over session still needs.
constexpr uint32_t kHandedOverBits = 0x1 | 0x4000 | 0x10000000 | 0x10 | 0x80 | 0x2000;
constexpr int kListenWaitMs = 10000;

std::vector<std::string> environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

std::string own_program() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string("QeLinkC");
}

std::string joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  return line;
}

// A station program here for a peer of the account file; it connects back.
void remote_start() {
  const LinkcProgram& p = linkc_program();
  const std::string host = p.peer.empty() ? p.request.display : p.peer;
  const std::string display = p.display_at_start.empty() ? "home" : p.display_at_start;
  const std::vector<std::string> argv{"QeLinkS", "-host=" + host, "-display=" + display};
  if (!linkc_remote_peer_ok(p.peer)) {
    linkc_log("remote start for \"%s\" refused: not a listed peer", p.peer.c_str());
    return;
  }
  linkc_log("%s", joined(argv).c_str());
  if (spawn_detached(argv, environment(), "") < 0)
    linkc_log("CreateProcess(%s) failed, errno=%d", argv[0].c_str(), errno);
}

// Whether a TCP socket listens on the port (the session is ready for the station).
bool port_listening(long port) {
  char key[16];
  std::snprintf(key, sizeof key, ":%04lX ", port);
  for (const char* file : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find(key);
      // The local address comes first; state 0A is LISTEN.
      if (at != std::string::npos && at < line.find(" 0A ") && line.find(" 0A ") != std::string::npos &&
          at < 20)
        return true;
    }
  }
  return false;
}

void wait_listening(long port, int32_t pid) {
  const uint32_t start = qe_get_ticks();
  while (!port_listening(port) && qe_get_ticks() - start < uint32_t(kListenWaitMs)) {
    if (qe_kill(pid, 0) == -1) return;
    ::usleep(10000);
  }
}

std::vector<std::string> session_command(long port, bool hand_over, int socket) {
  const LinkcProgram& p = linkc_program();
  const LinkcSettings& s = linkc_settings();
  const ConnectRequest& r = p.request;
  const std::string& display = server_state().display;
  std::vector<std::string> a{"QeLinkC", "-port=" + std::to_string(port), "-display=" + display,
                             "-tasks=" + std::to_string(p.task_slots)};
  if (p.debug) a.push_back("-proto_cmds");
  const std::string language = !p.language_option.empty() ? p.language_option : r.language_code;
  if (!language.empty()) a.push_back("-l=" + language);
  if (s.no_shutdown) a.push_back("-p");
  if (p.rd) a.push_back("-rd");
  if (p.events >= 0) a.push_back("-events=" + std::to_string(p.events));
  if (hand_over) {
    const uint32_t flags = s.flags | (r.flags & kHandedOverBits);
    // Each value is one argument: blanks and quotes reach the session as sent.
    a.insert(a.end(), {"-u=" + r.user, "-cmd=\"" + r.command + "\"", "-l=" + r.language_code, "-c=" + r.display,
                       "-v=" + std::to_string(long(r.version)), "-f=" + std::to_string(long(int32_t(flags))),
                       "-b=" + std::to_string(long(int32_t(r.baud))), "-inet=" + p.peer});
    if (linkc().swap) a.push_back("-s");
    a.push_back("-socket=" + std::to_string(socket));
    // The password stays here: the session only learns whether to ask for the login.
    if (!linkc_account_ok(r.user, r.password)) a.push_back("-login");
  }
  if (p.log) a.push_back("-log");
  if (r.command.empty()) {
    bool after = false;
    for (const std::string& w : p.args) {
      if (!after && w == "-e") after = true;
      if (after) a.push_back(w);
    }
  }
  return a;
}

void start_session(int socket, long port) {
  const bool hand_over = linkc_settings().flags & kReqHandOver;
  std::vector<std::string> argv = session_command(hand_over ? kHandedOverPort : port, hand_over, socket);
  if (linkc_program().debug) std::printf("system(%s)\n", joined(argv).c_str());
  ::setenv("QEDISPLAY", server_state().display.c_str(), 1);
  argv[0] = own_program();
  // Only the accepted socket crosses to the session; everything else is close-on-exec.
  if (hand_over) ::fcntl(socket, F_SETFD, 0);
  const int pid = spawn_detached(argv, environment(), "");
  if (hand_over) ::fcntl(socket, F_SETFD, FD_CLOEXEC);
  argv[0] = "QeLinkC";
  if (pid < 0) {
    linkc_log("CreateProcess(%s) failed, errno=%d", joined(argv).c_str(), errno);
    return;
  }
  if (hand_over) return;
  wait_listening(port, pid);
  linkc_send_accept(socket, uint32_t(port), false);
}

const char* value_of(const char* prefix) {
  for (const std::string& w : linkc_program().args) {
    if (w == "-e") break;
    if (w.rfind(prefix, 0) == 0) return w.c_str() + std::strlen(prefix);
  }
  return nullptr;
}

}  // namespace

bool linkc_after_request(int socket, uint32_t session_port) {
  LinkcProgram& p = linkc_program();
  const ConnectRequest& r = p.request;
  if (!r.language_code.empty() && qe_get_lang_id(r.language_code.c_str()) >= 0)
    p.language = qe_get_lang_id(r.language_code.c_str());
  if (r.flags & kReqRemoteStart) {
    remote_start();
    return false;
  }
  const LinkcRole role = linkc_settings().role;
  if (role == LinkcRole::kListener) {
    server_state().display = r.display;
    start_session(socket, long(session_port));
    return false;
  }
  if (role == LinkcRole::kHandedOver) {
    if (linkc_send_accept(socket, 0, p.login_due) <= 0) return false;
    if (p.login_due && !linkc_login(socket)) {
      linkc_log("login refused");
      return false;
    }
    return true;
  }
  if (!linkc_answer_station(socket, r, 0)) {
    linkc_log("station at \"%s\" refused", p.peer.c_str());
    return false;
  }
  return true;
}

void linkc_handed_over_request(ConnectRequest* r) {
  LinkcProgram& p = linkc_program();
  LinkcLink& l = linkc();
  std::vector<char*> argv{const_cast<char*>("QeLinkC")};
  for (std::string& w : p.args) argv.push_back(w.data());
  auto number = [&](const char* name) {
    int32_t v = 0;
    get_option(int(argv.size()), argv.data(), name, &v);
    return uint32_t(v);
  };
  *r = ConnectRequest{};
  r->version = number("v");
  r->flags = number("f");
  r->baud = number("b");
  if (const char* v = value_of("-u=")) r->user = v;
  if (const char* v = value_of("-cmd=")) {
    r->command = v;
    // The quotes around the value are the command line's, not the command's.
    if (!r->command.empty() && r->command[0] == '"')
      r->command = r->command.size() >= 2 ? r->command.substr(1, r->command.size() - 2) : "";
  }
  if (const char* v = value_of("-l=")) r->language_code = std::string(v).substr(0, 4);
  if (const char* v = value_of("-c=")) r->display = v;
  if (const char* v = value_of("-inet=")) p.peer = v;
  l.swap = false;
  for (const std::string& w : p.args) {
    if (w == "-s") l.swap = true;
    if (w == "-login") p.login_due = true;
  }
  if (r->baud > 200 && long(r->baud) <= l.largest_transfer) l.largest_transfer = long(r->baud);
  l.largest_transfer = std::min(l.largest_transfer, kLinkcMaxSlice);
  linkc_log("connected to \"%s\", %s", r->display.c_str(), p.peer.c_str());
  linkc_take_request_settings(*r);
}

}  // namespace qe::link
