// A design object sized over another window of another resource is put
// into that window's tree.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// The window under (x, y) (server coordinates): when it shows a tree of a
// resource other than the object's, the object is copied into that tree
// with the rectangle `r` (server coordinates). The copy's number; -1 when
// nothing was transferred (the error word is set when the target resource
// cannot be named: 0x0f091b03 a slot without a name, 0x0f092804 a name
// without a name part, 0x0f094c04 a name that no resource of the task has).
int32_t transfer_sized_object(obj_rec* object, const QeRect& r, int32_t x, int32_t y);

}  // namespace qe
