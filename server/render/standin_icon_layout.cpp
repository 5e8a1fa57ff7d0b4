#include "server/render/standin_icon_layout.h"

namespace qe {

int32_t layout_icon_list(obj_rec*) { return 0; }

}  // namespace qe
