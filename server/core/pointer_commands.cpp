#include "server/core/pointer_commands.h"

#include "server/core/handlers.h"
#include "server/win32/display_open.h"

namespace qe {

int32_t move_cursor(int32_t x, int32_t y) {
  platform::Display* d = screen_state().display.get();
  if (!d) return -1;
  d->confine_pointer(nullptr);
  d->warp_pointer({x, display_size().max_y - y});
  return 0;
}

}  // namespace qe

namespace qe::handlers {

int32_t move_cursor(Call& call) { return qe::move_cursor(call.arg[0], call.arg[1]); }

}  // namespace qe::handlers
