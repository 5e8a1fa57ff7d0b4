#include "server/render/standin_icon_slots.h"

namespace qe {

uint8_t* icon_slot_image(int32_t n) {
  static uint8_t slots[kIconSlots][kIconSlotBytes];
  return n >= 0 && n < kIconSlots ? slots[n] : nullptr;
}

}  // namespace qe
