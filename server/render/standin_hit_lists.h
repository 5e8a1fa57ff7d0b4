// Stand-ins until icon lists and text lists on the screen come: where the
// pointer was pressed, and the item or row of a list under a point.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// The last press position in the coordinates of the pressed window's
// objects; the first touch contact once touch input is followed.
struct PressPosition {
  int32_t x = 0, y = 0;
};
PressPosition& last_press_position();
// The item of an icon list under the point: none yet (-1).
int32_t icon_list_item_at(const obj_rec* list, int32_t px, int32_t py);

}  // namespace qe
