#include "server/forms/standin_window_outer_size.h"

#include "server/objects/object.h"

namespace qe {

int32_t window_outer_size(const obj_rec* tree, int32_t* width, int32_t* height) {
  if (!tree) return 0;
  *width = tree->width;
  *height = tree->height;
  return 1;
}

}  // namespace qe
