// Stand-in until the list key handling comes: every key is left over.
#include "server/text/lists/list_keys.h"

namespace qe {

int32_t list_key_input(obj_rec*, int32_t key) { return key; }

}  // namespace qe
