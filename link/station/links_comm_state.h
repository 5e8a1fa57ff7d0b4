// The serial record as the station shows it: the state code and its text,
// and the progress of a long transfer in the record's transfer fields.
#pragma once

#include <cstdint>

namespace qe::link {

// Writes the state code into the serial record (0 also clears its status
// text) and shows its text; nothing without a serial record.
void links_set_comm_state(int state);
// Shows (and logs) the text of the record's state when it changed.
void links_show_comm_state();
// The text number a state code shows: 12 + state for 1..19 (22 for 10), 34
// for 20, 33 for 21 and 22, 36 for 23; 0 (no text) for the others.
int links_comm_state_text(int state);

// A transfer of `size` bytes begins; `text` names it in the record.
void links_transfer_begin(long size, const char16_t* text);
// `bytes` more of it arrived: the record's percentage (1..100, 99 beyond
// the size); nothing for a size of 10 bytes or less.
void links_transfer_progress(long bytes);
void links_transfer_end();
// A transfer named by text object `text` of the transfer texts: shown in the
// status window when it is drawn, and begun in the record.
void links_transfer_show(long size, int text);

}  // namespace qe::link
