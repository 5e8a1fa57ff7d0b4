// Stand-ins of the button colour rules that later work brings.
#pragma once
#include <cstdint>

namespace qe {

// Shades of a pressed colour: the first (returned) for a normal thumb, the
// second while pressed, the third the fallback. Outputs may be null.
int32_t pressed_shades(int32_t colour, int32_t fallback, int32_t* first, int32_t* second, int32_t* third);

}  // namespace qe
