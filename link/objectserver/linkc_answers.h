// The station's answer to a forwarded command, written into the client's
// request area. Every count and length of an answer is outside input: what
// does not fit where it goes is dropped.
#pragma once

#include <cstdint>

namespace qe::link {

// Reads the answer fields behind the result of the current frame.
void linkc_read_answer(int32_t command, int32_t task, const intptr_t* slots, int32_t result);

}  // namespace qe::link
