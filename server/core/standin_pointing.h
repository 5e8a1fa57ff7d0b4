// Stand-ins until pointing at forms and the icon layout exist: the pointer's
// buttons, the desktop task, the task bar and the icon layout's margin.
#pragma once
#include <cstdint>

#include "server/core/standin_pointer.h"

namespace qe {

struct obj_rec;

// The button word of the pointer: which buttons are held (bit 0 left, bit 1
// middle, bit 2 right).
uint32_t& pointer_button_word();

// The task index of the desktop (the live "ZuDiveriz"); -1 none.
int32_t find_desktop_task();
// Whether the object is the task bar.
bool is_taskbar_obj(const obj_rec* object);
// Rows the icon layout keeps free at the bottom of a monitor.
int32_t icon_bottom_margin();

}  // namespace qe
