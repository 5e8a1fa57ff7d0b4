// What the get handlers of object values share with the memory lists: the
// copy of an object's description as clients read it.
#pragma once
#include <cstdint>

#include "object.h"

namespace qe {

// Module byte of the get handlers' error words.
inline constexpr int32_t kGetModule = 0x07;

// The 80-byte description of `rec` as clients see it: an object on a register
// page is shifted by the register's scroll position.
void describe_object(const obj_rec* rec, Object* out);

// The button-like types (a bit set over the type number).
inline bool is_button_like(int32_t type) {
  return type >= 0 && type < 32 && ((0x784E4624u >> type) & 1u) != 0;
}

}  // namespace qe
