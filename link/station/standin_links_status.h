// Stand-ins for the station's status window: its texts, the progress mark,
// the waits on the window, and the login dialog.
#pragma once

namespace qe::link {

// Mode 0 resets the mark; other modes advance it, at most every 100 ms
// outside a session.
void links_progress_step(int mode = 1);
void links_show_status(int text, const char* argument = nullptr, int icon = -1);
void links_show_status_window(const char* phone);
void links_hide_status_window();
// Returns at once, or after "-msg_time=" when that is given.
void links_wait_closed();
// The login dialog: acts as a cancelled one (writes "KILL", returns 0).
int links_login();

}  // namespace qe::link
