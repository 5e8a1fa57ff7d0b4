// Display commands with a picture that browsers still owe an acknowledgement
// for, and the slowing down of the server while they lag behind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qe {

// One command sent with a picture: its number, when it went out, and the
// browsers (one bit per slot of the client table) that have not answered it.
struct pending_command {
  int32_t number = 0;
  uint32_t sent = 0;  // ms ticks
  uint64_t owing = 0;
};

inline constexpr size_t kPendingTable = 1000;
inline constexpr size_t kPendingInUse = 999;
inline constexpr uint32_t kPendingExpireMs = 2000;

// The records in use, oldest first (empty while the table is freed).
std::vector<pending_command>& pending_commands();
// Appends a record for `number` sent now with nobody owing yet; at the
// table's limit the newest overwrites the last.
pending_command& httpd_pending_slot(int32_t number);
// The slot bit of connection `fd` in the client table; 0 when it is none.
uint64_t client_slot_bit(int fd);
// One pass: the record of `number` is answered by `fd` (0: by everyone);
// records of other numbers older than 2 s expire.
void httpd_ack_command(int32_t number, int fd);
// Before an API command: sleeps while browsers lag, and then gives up the
// oldest command. A non-zero flag does nothing.
void httpd_throttle(int flag);
// Forgets every record (a browser connection closed).
void discard_pending_commands();

}  // namespace qe
