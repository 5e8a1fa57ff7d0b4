// Which named element of a graphic box lies under a point.
#pragma once
#include <cstdint>

#include "server/objects/area_rec.h"
#include "server/objects/object.h"

namespace qe {

// The entry index under (x, y) (screen, bottom-up; x = -12345678: the pointer),
// searching only `entry` unless it is -1; -1 none. `area` null: the box's own.
int32_t find_g_element(obj_rec* object, const area_rec* area, int32_t x, int32_t y, int32_t entry);
inline int32_t find_g_element(obj_rec* object, int32_t x, int32_t y) {
  return find_g_element(object, nullptr, x, y, -1);
}

}  // namespace qe
