// Stand-in until touch input is followed: where the pointer was pressed.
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

}  // namespace qe
