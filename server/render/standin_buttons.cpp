#include "server/render/standin_buttons.h"

#include "server/render/server_palette.h"

namespace qe {

int32_t pressed_shades(int32_t colour, int32_t fallback, int32_t* first, int32_t* second, int32_t* third) {
  int32_t a = colour, b = colour, unused = 0;
  shade_colors(colour, &unused, &a);
  shade_colors(a, &unused, &b);
  if (first) *first = a;
  if (second) *second = b;
  if (third) *third = fallback;
  return a;
}

}  // namespace qe
