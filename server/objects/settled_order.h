#pragma once
// Trees whose records are known to be in drawing order already: sorting one
// again would move nothing while nothing the order reads has changed.
#include <cstdint>

#include "object.h"

namespace qe {

// True when the `n` records from `head` (end record included) read exactly as
// they did when settle_order was last called for them.
bool order_settled(const obj_rec* head, int32_t n);
// Remembers the records from `head` as sorted: a sort just moved none of them.
void settle_order(const obj_rec* head, int32_t n);

}  // namespace qe
