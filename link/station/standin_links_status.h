// Stand-ins for the station's status window: progress displays and texts, and the login dialog.
#pragma once

namespace qe::link {

void links_progress_step();
void links_transfer_progress(long bytes);
void links_show_status(int text);
// The login dialog: acts as a cancelled one (writes "KILL", returns 0).
int links_login();

}  // namespace qe::link
