#include "link/objectserver/standin_linkc_requests.h"

#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"

namespace qe::link {

// Logged and dropped with the rest of the frame.
void linkc_station_request(int32_t command) {
  link_log("station request %ld dropped\n", long(command));
  linkc().in.pos = linkc().in.length;
}

void linkc_station_connect(int32_t mode) {
  link_log("station connect (%ld) dropped\n", long(mode));
  linkc().in.pos = linkc().in.length;
}

}  // namespace qe::link
