// Stand-in of the key ring until typing into a form comes: it only keeps the
// codes the pointer hands it (the wheel codes).
#pragma once
#include <cstdint>
#include <vector>

namespace qe {

// Appends a key code unless the ring is full (1024 codes); the key-pending
// flag is set. False when it was dropped.
bool key_ring_put(int32_t code);
// The codes queued so far, oldest first.
std::vector<int32_t>& key_ring_codes();
bool& key_pending();

}  // namespace qe
