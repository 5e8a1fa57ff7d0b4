// Stand-in of the vector renderer until graphic boxes draw vector objects:
// drawing an object whole into the current off-screen surface (nothing is
// drawn yet). While a test records,
// each drawing notes the surface's size.
#pragma once
#include <cstdint>
#include <vector>

#include "library/vectors/vector.h"
#include "server/vector/gbox/vector_objects.h"

namespace qe {

// Draws the whole object into the current shadow display; 0.
int32_t draw_g_obj(vector_object* object);

struct VectorDrawCall {
  int32_t width, height;  // of the surface drawn into
  int32_t box_width, box_height;
};
std::vector<VectorDrawCall>& vector_draw_calls();
// While recording and not 0, a drawing fills the surface with this pixel
// (blue, green, red, alpha from the low byte up), so tests see what is copied.
extern uint32_t vector_draw_fill;

}  // namespace qe
