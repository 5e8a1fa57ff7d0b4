// The keys of text lists and tables: moving, paging, Shift ranges, edits
// and the clipboard keys.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// Handles one key on the list; 0 when it was taken, else the key left over.
int32_t list_key_input(obj_rec* list, int32_t key);

}  // namespace qe
