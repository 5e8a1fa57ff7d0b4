#include "server/vector/gbox/knob_paths.h"

#include <algorithm>
#include <cmath>

#include "server/objects/window_areas.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe {

double path_length(const gbox_name_entry& e) {
  double total = 0;
  for (int32_t i = 1; e.path && i < e.path_count; ++i) {
    const int32_t* a = e.path + kPathWords * (i - 1);
    const int32_t* b = a + kPathWords;
    total += std::hypot(double(b[0]) - a[0], double(b[1]) - a[1]);
  }
  return total;
}

PathHit nearest_on_path(const gbox_name_entry& e, int32_t x, int32_t y) {
  PathHit best;
  if (!e.path || e.path_count < 1) return best;
  best.distance = std::hypot(double(x) - e.path[0], double(y) - e.path[1]);
  double walked = 0;
  for (int32_t i = 1; i < e.path_count; ++i) {
    const int32_t* a = e.path + kPathWords * (i - 1);
    const int32_t* b = a + kPathWords;
    const double dx = double(b[0]) - a[0], dy = double(b[1]) - a[1];
    const double len = std::hypot(dx, dy);
    const double t = len > 0 ? std::clamp(((x - a[0]) * dx + (y - a[1]) * dy) / (len * len), 0.0, 1.0) : 0.0;
    const double d = std::hypot(a[0] + t * dx - x, a[1] + t * dy - y);
    // The first of equally near points wins: a closed path's start is its 0, not its end.
    if (d < best.distance) best = {d, walked + t * len};
    walked += len;
  }
  return best;
}

double knob_reach(const obj_rec* object, const gbox_name_entry& e) {
  const gbox_rec* box = gbox_of_object(object);
  const int32_t radius = e.s.knob_radius > 0 ? e.s.knob_radius : 16;
  return box ? std::max(gbox_scale_coord(box, radius, 2), 1) : radius;
}

bool path_screen_bounds(obj_rec* object, const gbox_name_entry& e, QeRect* out) {
  gbox_rec* box = gbox_of_object(object);
  area_rec a;
  if (!box || !e.path || e.path_count < 1 || calc_obj_work_area(object, &a, -1, -1) < 0) return false;
  int32_t lo[2] = {e.path[0], e.path[1]}, hi[2] = {e.path[0], e.path[1]};
  for (int32_t i = 1; i < e.path_count; ++i)
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::min(lo[k], e.path[kPathWords * i + k]);
      hi[k] = std::max(hi[k], e.path[kPathWords * i + k]);
    }
  const QeRect& c = a.rect[kAreaClient];
  // The inverse of gbox_cursor_cell outside pixel zoom.
  auto sx = [&](int32_t v) { return c.x + box->view_offset[0] + gbox_scale_coord(box, v, 0); };
  auto sy = [&](int32_t v) { return c.y + box->view_offset[1] + gbox_scale_coord(box, v, 1); };
  *out = {sx(lo[0]), sy(lo[1]), sx(hi[0]) - sx(lo[0]) + 1, sy(hi[1]) - sy(lo[1]) + 1};
  return true;
}

}  // namespace qe
