// Stand-in for QeLinkC's serial session: the serial half of its raw send.
#pragma once

namespace qe::link {

// Appends the bytes to fifo 2 of the serial memory and wakes QeComm;
// the count written, -1 when QeComm does not run.
long linkc_serial_send(const void* data, long n);

}  // namespace qe::link
