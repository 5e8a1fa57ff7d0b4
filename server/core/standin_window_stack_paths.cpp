#include "server/core/standin_window_stack_paths.h"

namespace qe {
int32_t& held_repeat_button() {
  static int32_t button = 0;
  return button;
}

void set_list_event_pos(const obj_rec*) {}

}  // namespace qe
