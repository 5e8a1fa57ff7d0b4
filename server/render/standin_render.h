// Stand-ins of the rendering layer that later issues bring.
#pragma once
#include <cstdint>

namespace qe {

// The desktop icons' grid: pitches and label height in pixels.
struct IconGrid {
  int32_t column_pitch = 0;
  int32_t row_pitch = 0;
  int32_t label_height = 0;
};
IconGrid& icon_grid();
// Sets the icon grid from the screen size; until desktop icons come nothing
// reads it.
void set_icon_grid();

}  // namespace qe
