// Stand-in of the server's icon table until the icons are loaded: 40 slots,
// each a zeroed 768-byte buffer of a 766-byte icon image. Slot 1 is the
// fall-back image of lookups that find nothing.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr int32_t kIconSlots = 40;
inline constexpr int32_t kIconSlotBytes = 768;

// The image of slot n, null outside the table.
uint8_t* icon_slot_image(int32_t n);

}  // namespace qe
