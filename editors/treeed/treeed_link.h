// Events between the window editor and the designer QeResEd.
#pragma once

namespace qe::treeed {

// 30000 + kind to the designer, when "-p=" names a running QeResEd.
void treeed_notify_resed(int kind);
// 50000 to the designer, then waits (about 500 ms at most) for its answer -57.
void treeed_sync_resed();
// Drops the events that wait, taking note of late answers to the
// synchronisation among them.
void treeed_drop_events();
// 9999: the window changed.
void treeed_report_change();
// Sends value to the designer when it is a running QeResEd; false otherwise.
bool send_to_designer(int value);

}  // namespace qe::treeed
