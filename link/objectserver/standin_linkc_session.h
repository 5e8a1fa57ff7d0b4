// Stand-ins for the QeLinkC program's session: its end and the socket half
// of its raw send.
#pragma once

#include <cstdint>

namespace qe::link {

// Prints "connection shutdown (0x%x)" and ends the process.
void linkc_shutdown(int reason);
// Ends the process (a failed modem set-up).
void linkc_end_process(int code);
// Sends all n bytes on a socket; the count sent, or -1 when nothing went.
long linkc_send_all(int socket, const void* data, long n);
// One raw write to the link: the socket, or fifo 2 of the serial link (-1).
long linkc_send_raw(int handle, const void* data, long n);

}  // namespace qe::link
