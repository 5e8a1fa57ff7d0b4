#include "editors/shared/pools/standin_register_work_area.h"

namespace qe::pools {

void set_register_work_area(int) {}

}  // namespace qe::pools
