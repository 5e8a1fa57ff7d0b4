// The screen's work areas (one per monitor): a window is kept relative to
// the area it is shown on.
#pragma once
#include <cstdint>
#include <vector>

#include "library/objects/object_desc.h"

namespace qe::treeed {

struct Area {
  int32_t x, y, width, height;
};

// The area whose inside strictly holds the point, else the last one; -1
// when there is none.
int area_holding_centre(const std::vector<Area>& areas, int32_t cx, int32_t cy);
// The area holding the point, left and top edges included; -1 when none.
int area_holding_point(const std::vector<Area>& areas, int32_t px, int32_t py);

// The origin of the area that holds the window's centre; the number of areas.
int work_area_origin(const Object& window, int32_t* x, int32_t* y);
// Moves the window onto the area under the pointer; that area, or -1.
int place_on_pointer_work_area(Object& window);

}  // namespace qe::treeed
