#include "link/station/standin_links_status.h"

#include "link/frames/link_log.h"

namespace qe::link {

void links_progress_step() {}

void links_transfer_progress(long bytes) { link_log("transfer %ld bytes\n", bytes); }

void links_show_status(int text) { link_log("status text %d\n", text); }

}  // namespace qe::link
