// Where on a server window a press lands: its caption, its system-menu box,
// its client area or outside, from the window's own area record; and what a
// press there starts.
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace qe {

// The hit test at a screen point: kHtCaption, kHtSysMenu, kHtClient,
// kHtNowhere, or kHtDefault for a window without record, area record or
// tree and wherever the platform's own handling stands. The pointer
// position takes the point.
int32_t nc_hit_test(platform::WindowId window, platform::Point screen);

// Run for every press: the hit test, traced under "-showall"; on the
// caption of a window that may follow the pointer (one without tree, or
// whose window object's handle has 0x200) the platform's interactive move
// starts (*moving then true: the press is the move's). The hit test's answer.
int32_t press_hit_test(platform::WindowId window, platform::Point screen, bool* moving);

}  // namespace qe
