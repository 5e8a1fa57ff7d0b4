#include "server/forms/standin_moving.h"

#include "platform/display.h"
#include "server/core/standin_pointer.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {
int32_t current_form = 0;
}  // namespace

void set_cursor_form(int32_t form) { current_form = form; }
int32_t cursor_form() { return current_form; }

void set_cursor_pos(int32_t x, int32_t y) {
  pointer_position().x = x;
  pointer_position().y = y;
  const ScreenState& s = screen_state();
  if (s.display) (void)s.display->warp_pointer({x, s.height_1 - y});
}

int32_t lower_pointer_limit() { return 0; }

}  // namespace qe
