// A second QeLinkS for a host that already has a link starts its program
// through that link instead of opening another one.
#include <arpa/inet.h>
#include <netdb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/connection/connect.h"
#include "library/core/signals.h"
#include "library/remote/remote.h"
#include "link/station/links_main.h"
#include "link/station/links_options.h"
#include "link/station/links_station.h"
#include "link/station/links_status.h"

namespace qe::link {
namespace {

constexpr size_t kCommandBytes = 1024;
char g_exec_name[] = "QeLinkRemoteExec";

// The id of an existing link to `host`, by name or by its address.
int existing_link(const std::string& host, bool serial) {
  int id = qe_get_remote_idA(host.c_str());
  if (id > 0 || serial) return id;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return id;
  const auto* a = reinterpret_cast<const uint8_t*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
  char dotted[20];
  std::snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
  freeaddrinfo(found);
  return qe_get_remote_idA(dotted);
}

}  // namespace

bool links_remote_exec(int argc, char** argv, bool (*load_resource)()) {
  const LinksOptions& o = links_options();
  if (o.connect_only || o.new_connection || o.host.empty()) return false;
  if (existing_link(o.host, o.serial) <= 0) return false;
  const int id = qe_remote_connectA(o.host.c_str(), o.serial ? o.baud : -1, nullptr, nullptr, nullptr);
  if (id <= 0) return false;
  // The station's programs see a remote start, not another station.
  links_set_task_text("");
  qe_deinit_appl();
  argv[0] = g_exec_name;
  if (qe_init_appl(argc, argv) <= 0) {
    qe_remote_shutdown(id);
    links_exit(1);
  }
  std::string command;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-e") != 0) continue;
    for (int k = i + 1; k < argc; ++k) command += std::string(argv[k]) + " ";
    break;
  }
  if (command.size() >= kCommandBytes) command.resize(kCommandBytes - 1);
  if (qe_remote_execA(command.c_str(), "", 1, id) >= 0) {
    for (int waited = 0; waited < 3000; waited += 200) tsleep(20);
  } else if (load_resource()) {
    links_show_status(kTextCannotStart, command.c_str());
  }
  qe_remote_shutdown(id);
  qe_deinit_appl();
  std::exit(0);
}

}  // namespace qe::link
