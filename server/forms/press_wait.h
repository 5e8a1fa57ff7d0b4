// Waiting while a pointer button stays down: the repeat delay of held
// arrows, spin controls and drop-downs.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// Pumps pointer input in the active input mode while a button is held, for at
// most `limit` ms, polling input and waiting for the next message between
// samples. After each wait the current resource is made current again and the
// two objects (either may be null) are looked up again by number and written
// back; the wait ends early when the first object's window has gone. Non-zero
// when a button is still down after a last pump; 0 at once in input mode 0.
// *x, *y: the latest pointer position the pump read.
int32_t wait_while_pressed(int32_t limit, int32_t* x, int32_t* y, obj_rec** first, obj_rec** second);

// No wait lasts longer than this many ms, whatever limit it is given: a
// button-up that never arrives must not hold every client for good.
extern uint32_t press_wait_cap_ms;

}  // namespace qe
