// Stand-in until icon lists are laid out and drawn.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// Computes the item rectangles and label lines of an icon-list object
// (type 32). Nothing to compute yet: 0.
int32_t layout_icon_list(obj_rec* object);

}  // namespace qe
