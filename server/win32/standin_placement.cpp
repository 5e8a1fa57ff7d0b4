// Stand-in until windows keep their placement.
#include "server/win32/standin_placement.h"

#include "server/core/window_stack.h"
#include "server/objects/lookup.h"

namespace qe {

int32_t get_window_placement(const window_rec& w, QeRect* out) {
  *out = {w.x, w.y, w.w, w.h};
  return 1;
}

}  // namespace qe
