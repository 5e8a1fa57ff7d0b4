// Bulk data a client sends with its request (the chunk handshake), passed on
// to the station as bulk chunk records.
#pragma once

#include <cstdint>
#include <vector>

namespace qe::link {

enum class BulkData { kElements, kIdentifiers, kText, kRaw };

// Appends one chunk as a bulk chunk record: command, count, more flag, data
// by kind. `items` is the chunk's count, `bytes` what its buffer holds.
void append_bulk_chunk(int32_t command, BulkData kind, const uint8_t* chunk, int32_t items, long bytes,
                       bool more, int32_t task);

// Takes the task's chunks of one part of its request and forwards them; a
// part after the first hands the turn to the client first. False when the
// client stopped answering.
bool forward_client_bulk(int32_t command, int32_t task, BulkData kind, bool first_part);

// One part of the client's chunks collected here: 32-bit items as they are,
// texts up to their terminator. False when the client stopped answering.
bool collect_client_bulk(int32_t task, bool texts, bool first_part, std::vector<uint8_t>* out);

// After the last part: the frame, then the acknowledgement (reason 0x20e).
bool finish_client_bulk();

}  // namespace qe::link
