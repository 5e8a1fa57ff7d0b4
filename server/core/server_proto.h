// The server's records in the API protocol.
#pragma once
#include <cstdint>

namespace qe {

// Hands the protocol the server's task table (index 0 writes); done by the
// first record once the area exists.
void connect_server_protocol();
// Takes the task table back from the protocol before the area goes away.
void disconnect_server_protocol();
// A text line of the server while the protocol is on.
void write_protocol_line(const char* text);
// A control record {a, b, c} of `kind`, written on behalf of task `task`.
int write_task_proto_ctrl(int32_t kind, int32_t task, int32_t a, int32_t b, int32_t c);
// Bit 3 of entry 0's protocol byte: the protocol records.
bool server_protocol_on();

}  // namespace qe
