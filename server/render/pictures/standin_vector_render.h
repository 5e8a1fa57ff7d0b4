// Stand-ins of the vector renderer until graphic boxes draw vector objects:
// reading an object (the library's parser) and drawing it whole into the
// current off-screen surface (nothing is drawn yet). While a test records,
// each drawing notes the surface's size.
#pragma once
#include <cstdint>
#include <vector>

#include "library/vectors/vector.h"

namespace qe {

// The parsed object, or null for data the reader refuses; freed with
// qe_vector_object_free.
vector_object* get_vector_object(const void* data, long size);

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
