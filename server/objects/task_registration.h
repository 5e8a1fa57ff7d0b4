// Registration of client tasks and the server's side of bulk transfers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "library/transport/api_area.h"

namespace qe {

inline constexpr int32_t kIconImageSize = 766;

// Claims the first free task entry for `name` (null: "Task<pid>") and prepares
// its module. Returns the module's pseudo address, or -1 when the table is full.
int32_t register_task(const char* name, int32_t pid, int32_t parent_pid);

// The task icon of slot i (a copy of an icon image); kept by the server, not in
// the shared table. Empty when the slot has none.
const uint8_t* task_icon(int32_t i, size_t* size);
void free_task_icon(int32_t i);
// Keeps a copy of `size` bytes as the task icon of slot i (false for a slot
// outside the table).
bool store_task_icon(int32_t i, const uint8_t* data, size_t size);
// Gives slot i's icon key the next value of one server-wide count, so that a
// reader of the table sees each new icon as a change.
void renew_icon_key(int32_t i);
// Index of the server's own task, -1 before it registered.
int32_t server_task_index();

// Copies `count` items of `item_size` bytes (1, 2 or 4) that the current task
// sends through the bulk area of its request into `destination`. A null
// destination takes the count from the first word of the data as a byte size
// and allocates a block for it (release with qe_free). Null when the transfer
// failed: the client stopped answering, or sizes that cannot be right.
void* receive_bulk_data(void* destination, int32_t count, int32_t item_size);

// Hands the turn to the current task for its next chunk; false when the chunk
// did not come (client dead, or no answer within the time limit).
bool wait_for_client();

// Takes one sent phase chunk by chunk, for data whose items differ in size:
// `take`(chunk, items in it, bytes the buffer holds) for each; a phase after
// the first of the request first hands the turn to the client. False when a
// chunk did not come or `take` refused one.
bool receive_chunked_phase(bool first_phase,
                           const std::function<bool(const uint8_t*, int32_t, size_t)>& take);

}  // namespace qe
