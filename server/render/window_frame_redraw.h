// The frame and caption of a window drawn again in its active or passive
// look, its contents left alone.
#pragma once
#include <cstdint>

namespace qe {

struct window_rec;
struct shadow_handle;

// Style -1 draws only the caption, any other style the whole themed frame.
// A window drawn through its own buffer gets its frame kind's transparency.
// Mode 0 with neither output asked for draws into a shadow bitmap of the
// whole window, which is returned for the caller to show and end; otherwise
// drawing goes to the current target and the result is null. `index_out`
// gets the window's stack index, `task_out` its task.
shadow_handle* draw_window_frame(int32_t mode, window_rec* w, int32_t style, int32_t* index_out, int32_t* task_out);

}  // namespace qe
