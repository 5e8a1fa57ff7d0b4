// The pointer trail of the current press: the samples the pointer pump
// records from a press on, read by the gesture recognition.
#pragma once
#include <cstdint>

#include "server/core/pointer_pump.h"

namespace qe {

// A sample has the layout of the mode fifos' 28-byte records, so samples a
// gesture did not use can be written back there unchanged: x, y, a word
// copied along, the button code, a word copied along, the sample's tick and
// the press tick.
using trail_sample = mode_record;
static_assert(sizeof(trail_sample) == 28);

inline constexpr int32_t kTrailSamples = 10000;

struct PointerTrail {
  trail_sample* samples = nullptr;  // kTrailSamples entries once allocated
  int32_t count = 0;
};
PointerTrail& pointer_trail();

// Allocates the trail once (280,000 bytes); false when that failed.
[[nodiscard]] bool alloc_pointer_trail();
// Releases the trail after the heap check (a refused block is reported and
// kept out of use); pointer and count become 0.
void free_pointer_trail();
// The sample i of the trail, null outside the counted ones.
const trail_sample* trail_at(int32_t i);
// Moves the last `keep` samples to position `to` and makes them the end, as
// long swipes do to stay bounded.
void trim_pointer_trail(int32_t to, int32_t keep);
// Drops the released samples before the trail's first press, so that the
// trail begins at the press.
void trail_from_press();

}  // namespace qe
