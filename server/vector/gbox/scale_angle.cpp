#include <algorithm>
#include <cstdlib>

#include "server/vector/geometry/path_walk.h"
#include "server/vector/gbox/scales.h"

namespace qe {

namespace {
int64_t stretched(int64_t v, int32_t num, int32_t den) {
  if (den == 0 || num == 0) return den == 0 ? v : 0;
  if (std::llabs(v) < 0x7fffffff / std::abs(num)) return v * num / den;
  return int64_t(std::clamp(double(v) * num / den, -9.0e18, 9.0e18));
}
}  // namespace

int32_t scale_angle(int64_t dx, int64_t dy, const figure_style* st) {
  if (st && (st->transform_flags & kModeStretchX)) dx = stretched(dx, st->stretch_num, st->stretch_den);
  else if (st && (st->transform_flags & kModeStretchY)) dy = stretched(dy, st->stretch_num, st->stretch_den);
  return direction64(dx, dy);
}

}  // namespace qe
