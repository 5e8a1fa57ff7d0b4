// Stand-ins of what the key dispatch hands keys to, until typing into fields
// comes: an edit field's own key handling ends no editing.
#include "server/core/standin_keys.h"

namespace qe {

int32_t etext_end_with_key(obj_rec*, int32_t) { return 0; }

}  // namespace qe
