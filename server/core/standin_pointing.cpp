// Stand-ins until the task bar and the icon layout exist.
#include "server/core/standin_pointing.h"

namespace qe {

bool is_taskbar_obj(const obj_rec*) { return false; }
int32_t icon_bottom_margin() { return 0; }

}  // namespace qe
