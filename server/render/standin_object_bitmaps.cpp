#include "server/render/standin_object_bitmaps.h"

namespace qe {

void* get_object_bitmap(obj_rec*, const char** shared_name) {
  if (shared_name) *shared_name = nullptr;
  return nullptr;
}

}  // namespace qe
