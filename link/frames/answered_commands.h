// The commands whose forwarding waits for the station's answer; both ends
// hold the same set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qe::link {

// Bit n mod 8 of byte n div 8 for command n.
extern const std::array<uint8_t, 32> answered_command_set;

// 1 when command n is answered, 0 otherwise (and outside 0..255).
int linkc_command_awaits_answer(int32_t n);

}  // namespace qe::link
