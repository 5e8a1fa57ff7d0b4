// The destination of an item dropped from an icon list.
#pragma once
#include <cstdint>

namespace qe {

// Fills drop_destination() for a drop at (x, y) (screen): -40 over no
// window or the root; a desktop icon's id (with `activation` 0 the last
// window is activated first); else the window's resource, task and tree
// number and the object under the point. A source task behind a display
// link dropping on a local task marks the resource with bit 31 and puts
// the link task's index, bit 7 set, in the top byte of the task.
void icon_list_drop_destination(int32_t x, int32_t y, int32_t activation);

}  // namespace qe
