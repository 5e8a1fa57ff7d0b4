#include "link/station/standin_links_proxy.h"

#include <cstring>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/trace/trace.h"
#include "link/frames/frame_format.h"
#include "link/frames/link_log.h"
#include "link/station/links_connect.h"
#include "link/station/links_frames.h"
#include "link/station/links_station.h"

namespace qe::link {

int links_dispatch_request(int32_t command, int32_t, int) {
  LinksLink& l = links();
  if (command == 219 || command == 4) {
    l.executing = true;
    l.result = 0;
    links_send_frame(command, -1, nullptr, 0, 0);
    l.executing = false;
  } else if (command == 217) {
    links_kill(0x70101);
    links_exit(0);
  } else {
    links_log("command %d not served yet", int(command));
  }
  return 0;
}

void links_kill(int32_t mode) {
  static bool done = false;
  if (done) return;
  LinksLink& l = links();
  const std::string name = links_connect().connection_name;
  qe_write_protoA("%sShutdown, mode=0x%x", name.c_str(), unsigned(mode));
  link_log("station ends (0x%x)\n", unsigned(mode));
  if (link_keeps_running()) {
    l.shutting_down = true;
    return;
  }
  done = true;
  std::memset(links_own_bytes() + kEntryTaskText, 0, 32);
  if (!links_station().raw_stopped && l.send_socket != -1)
    links_write_raw(l.send_socket, kKillMarker, long(std::strlen(kKillMarker)));
  l.shutting_down = true;
  links_close();
  if (!name.empty()) qe_free_shared_memory(("qelinks_" + name).c_str());
}

}  // namespace qe::link
