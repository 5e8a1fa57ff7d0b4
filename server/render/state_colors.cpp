#include "server/render/state_colors.h"

#include "server/render/server_palette.h"

namespace qe {

int32_t color_brightness(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return int32_t((e & 0xff) + (e >> 8 & 0xff) + (e >> 16 & 0xff)) / 3;
}

int32_t darken_too_light(int32_t colour) {
  if (!is_palette_index(colour)) colour = rgb_to_index(packed_red(colour), packed_green(colour), packed_blue(colour));
  if ((palette_entry(colour) & 0xffffff) == 0xffffff) colour = 35;
  // The shade table may end in a cycle of light entries: the walk is bounded.
  for (int step = 0; step < 256 && color_brightness(colour) > 240; ++step) {
    int32_t dark = colour;
    shade_colors(colour, nullptr, &dark);
    if (dark == colour) break;
    colour = dark;
  }
  return colour;
}

}  // namespace qe
