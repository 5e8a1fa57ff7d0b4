// The station's answer to a forwarded command, written into the client's
// request area. Every count and length of an answer is outside input: what
// does not fit where it goes is dropped.
#pragma once

#include <cstdint>
#include <vector>

namespace qe::link {

// Reads the answer fields behind the result of the current frame; the
// result, which a file list's count replaces.
int32_t linkc_read_answer(int32_t command, int32_t task, const intptr_t* slots, int32_t result);

// Chunk frames into `out`, which grows with what arrives up to `limit` bytes.
void linkc_receive_growing(std::vector<uint8_t>* out, long limit);

}  // namespace qe::link
