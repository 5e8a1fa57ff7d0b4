// Window actions that the window procedure and the window stack ask for: a
// press on a window, a move, size, close menu, maximise or restore, and a
// size the platform window already has.
#pragma once
#include <cstdint>

namespace qe {

struct window_rec;

// Modes of window_frame_action.
inline constexpr int32_t kFrameActionPress = 0;
inline constexpr int32_t kFrameActionRequest = 1;  // also given as 3
inline constexpr int32_t kFrameActionApplySize = 99;

// Performs `action` (-21 move, -10 size, -8 close menu, -1 a press, -9
// maximise or restore, -17 the window's inside, -15 areas anew) on the
// window; x, y: the pointer (null: the current one). The event code the
// action produced, or -1 (also for every failed precondition).
int32_t window_frame_action(window_rec* w, int32_t* x, int32_t* y, int32_t action, int32_t mode);

}  // namespace qe
