// Stand-in of what the frame procedure calls for its scroll arrows: the
// arrow shown pressed while the pointer stays on it. The slider code's
// press_button steps a value instead and cannot take this part yet.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// A scroll arrow held: true while the pointer lies on the arrow.
bool press_button(obj_rec* object, const QeRect& arrow, int32_t range, int32_t* value, int32_t direction);
// Called before the held arrow's pointer is read, for tests that move or
// release it meanwhile; null none.
extern void (*arrow_held)();

}  // namespace qe
