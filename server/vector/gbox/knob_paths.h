// Knobs that move along the path of a named element: the path's length, the
// point of the path nearest to the pointer and the path's place on the screen.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct gbox_name_entry;

// Words per path point: x, y (picture units) and two further words.
inline constexpr int32_t kPathWords = 4;

struct PathHit {
  double distance = 1e300;  // from the pointer to the path
  double along = 0;         // from the path's first point to the nearest point
};

double path_length(const gbox_name_entry& e);
PathHit nearest_on_path(const gbox_name_entry& e, int32_t x, int32_t y);
// The knob's radius in picture units (the entry keeps it in pixels).
double knob_reach(const obj_rec* object, const gbox_name_entry& e);
// The bounding box of the path in screen coordinates; false without a path or a view.
bool path_screen_bounds(obj_rec* object, const gbox_name_entry& e, QeRect* out);

}  // namespace qe
