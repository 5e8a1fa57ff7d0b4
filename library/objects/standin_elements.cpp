// The client keeps no pending element changes of graphic objects yet, so
// there is nothing to drop before an object changes its kind or goes.
#include "library/objects/object_request.h"

namespace qe::objects {

void drop_element_changes(int, int) {}

}  // namespace qe::objects
