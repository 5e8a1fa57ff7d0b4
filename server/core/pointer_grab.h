// A client's grab of the pointer buttons (commands 54 and 57).
#pragma once
#include <cstdint>

namespace qe {

struct PointerGrab {
  bool active = false;
  int32_t task = -1;  // the grabbing task
};
PointerGrab& pointer_grab();

// The request loop's step before a handler runs: 54 starts a grab of the
// calling task; 57 of the grabbing task ends it.
void note_pointer_grab(int32_t command, int32_t task);
// 57: refused (-1) unless `task` grabbed; else the grab ends, the pointer
// capture is released (unless the shown popup holds it) and the answer is 0.
int32_t ungrab_buttons(int32_t task);
// A task that ends leaves no grab behind.
void end_pointer_grab_of(int32_t task);

}  // namespace qe
