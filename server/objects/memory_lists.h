// Lists of objects that other parts of the server build with the memory lists.
#pragma once
#include <cstdint>

#include "object.h"

namespace qe {

// Room of a group buffer that collect_group_objs allocates.
inline constexpr int32_t kGroupRecords = 1000;

// The element list of a graphic box (its count word first); a heap block the
// caller frees, its size in `size`.
void* gbox_element_list(const obj_rec* object, int32_t* size);

// The objects of page `page` of `object` (a register), those of registers on
// it behind them; without a buffer one of kGroupRecords records is allocated
// with the tree's window record first. `count` is the number of records held.
obj_rec* collect_group_objs(obj_rec* object, int32_t page, obj_rec* buffer, int32_t* count);

}  // namespace qe
