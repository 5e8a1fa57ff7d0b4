// What an object covers beyond its own rectangle, whether it shows a pool
// image, and which tasks and windows the drawing and input code treat apart.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct window_rec;

// The rectangle the object covers: icon grids with a frame colour one more
// wide and high; others their own rectangle.
QeRect object_outer_rect(const obj_rec* obj);
// BICON, SUB_MENU and ICON with attr 0x100000 and a structur other than -1,
// sliders with h_pos bits 0 and 7.
bool object_uses_pool_image(const obj_rec* obj);

// The soft keyboard: slot `task` in use, being served, named "QeKeyboard",
// and state flag 310 clear.
bool is_keyboard_task(int32_t task);
// The soft keyboard whichever task is being served: the focus changes it
// follows are mostly made by the task whose field it types into.
bool is_soft_keyboard_window_task(int32_t task);
// The input-method task: slot `task` in use and named "ZaRAV".
bool is_ime_task(int32_t task);
// The top window of the stack, of the task being served, without a parent
// of the same task.
bool is_top_task_window(const window_rec* w);

}  // namespace qe
