// Stand-ins until the task bar and the icon layout exist.
#include "server/core/standin_pointing.h"

namespace qe {

int32_t icon_bottom_margin() { return 0; }

}  // namespace qe
