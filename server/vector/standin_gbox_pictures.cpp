#include "server/vector/standin_gbox_pictures.h"

namespace qe {

image_rec* gbox_bitmap_record(obj_rec*) { return nullptr; }
int32_t gbox_to_shared_bitmap(obj_rec*, int32_t) { return 0; }

}  // namespace qe
