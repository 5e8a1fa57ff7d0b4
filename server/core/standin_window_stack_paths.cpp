#include "server/core/standin_window_stack_paths.h"

namespace qe {
namespace {

PathEnd noted(StackOp& op) {
  window_stack_path_calls().emplace_back(op.mode, op.argument);
  op.code = -1;
  return PathEnd::Done;
}

}  // namespace

std::vector<std::pair<int32_t, intptr_t>>& window_stack_path_calls() {
  static std::vector<std::pair<int32_t, intptr_t>> calls;
  return calls;
}

PathEnd stack_dispatch_path(StackOp& op) { return noted(op); }
PathEnd stack_window_path(StackOp& op) { return noted(op); }
PathEnd stack_frame_path(StackOp& op) { return noted(op); }

int32_t& held_repeat_button() {
  static int32_t button = 0;
  return button;
}

void free_pointer_trail() {}
void set_list_event_pos(const obj_rec*) {}

}  // namespace qe
