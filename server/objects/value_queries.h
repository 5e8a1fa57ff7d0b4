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
// The position value get_pos answers for the object: a line, page, entry or
// edit position; -1 none, with the error word set for a type without one.
int32_t obj_position(const obj_rec* rec);


}  // namespace qe
