#include "server/vector/gbox/pinch_view.h"

#include <algorithm>

namespace qe {

int32_t pinch_fixed_point(const PinchAxis& in, int32_t centre) {
  if (in.work_size < 1) return in.view_pos;
  return int32_t(int64_t(centre) * in.view_size / in.work_size + in.view_pos);
}

void pinch_axis(const PinchAxis& in, int32_t z, int32_t fixed, int32_t centre, int32_t* whole_pos,
                int32_t* whole_size, int32_t* view_pos, int32_t* view_size) {
  *whole_pos = in.whole_pos, *whole_size = in.whole_size;
  *view_pos = in.view_pos, *view_size = in.view_size;
  if (z <= 0 || in.work_size < 1) return;
  const int64_t w = std::clamp<int64_t>(int64_t(in.view_size) * 10000 / z, 1, INT32_MAX / 2);
  *view_size = int32_t(w);
  if (w > in.whole_size) {
    *whole_size = int32_t(w);
    *whole_pos = *view_pos = int32_t((int64_t(in.view_size) - w) / 2 + in.view_pos);
    return;
  }
  // The fixed point stays under the pinch centre.
  const int64_t x = int64_t(fixed) - int64_t(centre) * w / in.work_size;
  *view_pos = int32_t(std::clamp<int64_t>(x, in.whole_pos, int64_t(in.whole_pos) + in.whole_size - w));
}

}  // namespace qe
