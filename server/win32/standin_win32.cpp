#include "server/win32/standin_win32.h"

namespace qe {

void regenerate_window(int32_t) {}
void queue_delayed_redraw(int32_t) {}

int32_t get_task_windows(int32_t, platform::WindowId*, int32_t) { return 0; }

}  // namespace qe
