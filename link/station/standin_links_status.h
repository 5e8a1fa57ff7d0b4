// Stand-ins for the station's status window: progress displays and texts.
#pragma once

namespace qe::link {

void links_progress_step();
void links_transfer_progress(long bytes);
void links_show_status(int text);

}  // namespace qe::link
