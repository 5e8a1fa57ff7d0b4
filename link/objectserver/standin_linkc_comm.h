// Stand-ins for QeLinkC's serial set-up: the line options of the command
// line and the start of QeComm on the port's memory.
#pragma once

namespace qe::link {

// "-baud=", "-p=" and "-protocol=" before "-e"; defaults 38400 baud, 8 data
// bits, no parity, one stop bit, no handshake. 0, or -1 for an invalid "-p=".
int linkc_serial_options(int argc, char** argv, long* baud, int* byte_size, int* parity, int* stop_bits,
                         int* handshake);

// Prepares "QeComm.<port>", starts QeComm on it and waits until the link
// stands; 0, or -1 when the memory cannot be made. A link that does not come
// up ends the process.
int linkc_start_comm(int argc, char** argv, const char* port, const char* modem_init, const char* hang_up);

}  // namespace qe::link
