#include "editors/treeed/dialogs/standin_pools.h"

namespace qe::treeed {

void hmi_page_enable(int, int) {}

}  // namespace qe::treeed
