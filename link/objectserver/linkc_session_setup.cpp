// A QeLinkC session from the answered request on: the link's properties in
// entry 0, the display in the display list and host table, the log-in line
// and the application of the "-e" command.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/programs.h"
#include "library/core/signals.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_execute.h"
#include "link/objectserver/linkc_remote_files.h"
#include "server/core/api_area_server.h"
#include "server/core/server.h"
#include "server/objects/resources.h"

extern char** environ;

namespace qe::link {
namespace {

constexpr size_t kCommandMax = 999;
constexpr int16_t kOwnVersion = 7406;

// "1.2.3.4": up to 10 digits a part, dots skipped.
void address_bytes(const std::string& text, uint8_t out[4]) {
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    while (at < text.size() && text[at] == '.') ++at;
    long v = 0;
    for (int d = 0; d < 10 && at < text.size() && text[at] >= '0' && text[at] <= '9'; ++d)
      v = v * 10 + (text[at++] - '0');
    out[part] = uint8_t(v);
  }
}

void put_text16(task_entry* e, size_t offset, const char* text, size_t units) {
  auto* p = reinterpret_cast<uint8_t*>(e) + offset;
  std::memset(p, 0, units * 2);
  for (size_t i = 0; text[i] && i + 1 < units; ++i) p[2 * i] = uint8_t(text[i]);
}

void publish_link(const ConnectRequest& r) {
  task_entry* e = server_area().entry(0);
  if (!e) return;
  auto* bytes = reinterpret_cast<uint8_t*>(e);
  const int16_t version = r.version > 0 && r.version < uint32_t(kOwnVersion) ? int16_t(r.version) : kOwnVersion;
  e->version = version;
  if (r.version != 0 && r.version != uint32_t(kOwnVersion)) linkc_log("Display version: %d", int(r.version));
  std::snprintf(reinterpret_cast<char*>(bytes + 64), 56, "Version %d, %s, %s\n", int(kOwnVersion), kBuildDate,
                kBuildTime);
  const int16_t words[3] = {int16_t(r.flags & 0x10000000 ? 1 : 0), int16_t((r.flags >> 20) & 15),
                            int16_t((r.flags >> 24) & 15)};
  std::memcpy(bytes + 120, &words[0], 2);
  std::memcpy(bytes + 124, &words[1], 2);
  std::memcpy(bytes + 126, &words[2], 2);
  put_text16(e, 128, "connected", 64);
}

// The arguments after "-e", single blanks between them.
std::string own_command() {
  std::string line;
  bool after = false;
  for (const std::string& w : linkc_program().args) {
    if (after) line += (line.empty() ? "" : " ") + w;
    if (w == "-e") after = true;
  }
  if (line.size() > kCommandMax) line.resize(kCommandMax);
  return line;
}

void start_own_command(const std::string& line) {
  if (line.empty()) return;
  linkc_log("starting \"%s\"", line.c_str());
  std::vector<std::string> env;
  for (char** p = environ; p && *p; ++p) env.emplace_back(*p);
  if (spawn_detached(split_command_line(line), env, "") < 0)
    linkc_log("CreateProcess(%s) failed, errno=%d", line.c_str(), errno);
}

}  // namespace

void linkc_run_session(int socket) {
  LinkcProgram& p = linkc_program();
  LinkcSession& s = linkc_session();
  const ConnectRequest& r = p.request;
  linkc().socket = socket;
  s.network = linkc_settings().role != LinkcRole::kSerial;
  s.started = true;
  s.last_activity_ms = qe_get_ticks();
  linkc_watch_termination();
  // A serial session listed its display when it began to wait.
  if (s.network) {
    update_display_list(1, "QeLinkC");
    hosts_add(p.peer.c_str(), server_state().display.c_str());
  }
  if (s.network && server_state().display.size() < 60) {
    uint8_t b[4];
    if (linkc_settings().role == LinkcRole::kHandedOver) address_bytes(p.peer, b);
    else std::memcpy(b, p.peer_bytes, 4);
    if (task_entry* e = server_area().entry(0)) std::memcpy(reinterpret_cast<uint8_t*>(e) + 316, b, 4);
  }
  linkc_session_log(1);
  if (!s.network)
    if (task_entry* e = server_area().entry(0))
      std::snprintf(e->redirect, sizeof e->redirect, "%ld", long(r.baud));
  if (r.command.rfind("remote_nfs_", 0) == 0) linkc_register_remote_nfs(std::atoi(r.command.c_str() + 11));
  publish_link(r);
  if (r.command.empty()) start_own_command(own_command());
  linkc_execute_request(r.command.empty() ? nullptr : r.command.c_str());
}

}  // namespace qe::link
