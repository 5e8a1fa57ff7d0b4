// The view a pinch gives a graphic box: the base view scaled about a fixed point.
#pragma once
#include <cstdint>

namespace qe {

struct PinchAxis {
  int32_t whole_pos, whole_size;  // the picture along the axis
  int32_t view_pos, view_size;    // the view when the pinch started
  int32_t work_size;              // pixels of the work area
};

// The picture and view along one axis at zoom z (1/10000 of the base view's
// scale), keeping picture point `fixed` under the pinch centre, `centre`
// pixels into the work area. A view past the picture widens the picture
// about the view's middle.
void pinch_axis(const PinchAxis& in, int32_t z, int32_t fixed, int32_t centre, int32_t* whole_pos,
                int32_t* whole_size, int32_t* view_pos, int32_t* view_size);
// The picture point under `centre` pixels of the work area.
int32_t pinch_fixed_point(const PinchAxis& in, int32_t centre);

}  // namespace qe
