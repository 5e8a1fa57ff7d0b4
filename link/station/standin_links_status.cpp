#include "link/station/standin_links_status.h"

#include "link/frames/link_log.h"
#include "link/station/links_frames.h"

namespace qe::link {

void links_progress_step() {}

void links_transfer_progress(long bytes) { link_log("transfer %ld bytes\n", bytes); }

void links_show_status(int text) { link_log("status text %d\n", text); }

int links_login() {
  links_write_raw(links().send_socket, "KILL", 4);
  return 0;
}

}  // namespace qe::link
