#include "server/core/standin_pointer.h"

namespace qe {

PointerPosition& pointer_position() {
  static PointerPosition p;
  return p;
}

void read_pointer_pos(int32_t* x, int32_t* y) {
  if (x) *x = pointer_position().x;
  if (y) *y = pointer_position().y;
}

}  // namespace qe
