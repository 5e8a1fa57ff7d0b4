// Stand-ins of the key dispatch's partners.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// The edit field's own handling of a key: the focus direction when the key
// ends the editing, else 0. None ends it yet.
int32_t etext_end_with_key(obj_rec* field, int32_t key);

}  // namespace qe
