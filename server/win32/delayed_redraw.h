// Windows redrawn a little later: a fifo of {window, tick} records that the
// main loop works off once a record is 500 ms old.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr uint32_t kDelayedRedrawMs = 500;

// The fifo the core created at start; created here on first use when the
// core has none.
void*& delayed_redraw_fifo();
// Queues a redraw of the window; a window already queued keeps its one
// record with the tick renewed.
void queue_delayed_redraw(int32_t window);
// Redraws the windows whose records are old enough, oldest first; a record
// not yet due ends the pass. A window gone from the stack is dropped.
void run_delayed_redraws();

}  // namespace qe
