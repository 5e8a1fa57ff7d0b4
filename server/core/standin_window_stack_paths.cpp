#include "server/core/standin_window_stack_paths.h"

namespace qe {

void set_list_event_pos(const obj_rec*) {}

}  // namespace qe
