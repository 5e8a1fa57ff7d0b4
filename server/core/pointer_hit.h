// Hit tests of objects and their edit handles under the pointer, with the
// wider tolerances of touch input.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct area_rec;

// Whether the pointer lies where the object takes presses: the inner area of
// a group box; 1 for other types.
int32_t pointer_in_obj(const obj_rec* object);
// 1 when (x, y) hits the visible object; thin lines get a minimum thickness
// and, in touch mode with the left button held, a wide margin.
int32_t hit_test_obj_type(const obj_rec* object, int32_t x, int32_t y);
// 0 miss, 1 body, 2..9 the edit handle under (x, y) of a selected object
// (2 bottom-left, then counter-clockwise to 9 left-middle).
int32_t hit_test_obj_handles(const obj_rec* object, int32_t x, int32_t y);
// The column of a table whose right border lies under the pointer, plus 1;
// -1 for none. `areas` (the list's work areas in screen coordinates) is
// computed when null.
int32_t list_column_border_at(const area_rec* areas, obj_rec* list);

}  // namespace qe
