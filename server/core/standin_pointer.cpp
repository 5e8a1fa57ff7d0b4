#include "server/core/standin_pointer.h"

namespace qe {

void read_pointer_pos(int32_t* x, int32_t* y) {
  if (x) *x = -0x40000000;
  if (y) *y = -0x40000000;
}

}  // namespace qe
