#include "server/core/standin_window_stack_op.h"

namespace qe {

std::vector<std::pair<int32_t, intptr_t>>& window_stack_op_calls() {
  static std::vector<std::pair<int32_t, intptr_t>> calls;
  return calls;
}

int32_t window_stack_op(int32_t mode, intptr_t argument) {
  window_stack_op_calls().emplace_back(mode, argument);
  return -1;
}

}  // namespace qe
