// Changing an object's type among the list, box and image kinds.
#pragma once
#include <cstdint>

namespace qe {

// The new type is none of 6, 7, 8, 21, 32, 33, 34.
inline constexpr int32_t kErrChangeTypeTarget = 0x03002702;
// The object's own type is none of them.
inline constexpr int32_t kErrChangeTypeSource = 0x03006102;

// Command 38: (tree, object) of the current resource becomes `type`. The
// side record of the old type is released (later indices of its table are
// lowered), one for the new type is made, and the object is drawn again
// unless it is kept from redraws. 0, or -1 with the error word set.
int32_t change_typ(int32_t tree, int32_t number, int32_t type);

}  // namespace qe
