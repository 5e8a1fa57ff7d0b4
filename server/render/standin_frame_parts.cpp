#include "server/render/standin_frame_parts.h"

namespace qe {

int32_t object_frame_kind(const obj_rec*, const obj_rec*) { return 0; }

}  // namespace qe
