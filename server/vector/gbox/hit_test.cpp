// Hit testing of named elements: value-range entries, knobs on paths and
// pressable figures.
#include "server/vector/gbox/hit_test.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "server/core/pointer_input.h"
#include "server/objects/window_areas.h"
#include "server/vector/geometry.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe {
namespace {

constexpr uint32_t kModeKinds = 0xc80, kTakenAtOnce = 0x880;
constexpr int32_t kFar = 1000000000;

// A pressable figure: one of the entry's figures under the point carries a key frame of its animation.
bool pressed_figure(const vector_element* el, int32_t count, const gbox_name_entry& e, int32_t x, int32_t y) {
  const int32_t first = std::max(e.first_figure, 0), last = std::min(e.last_figure, count - 1);
  int32_t end = last + 1;
  while (end > first) {
    const int32_t hit = qe_vector_find(el, first, end - first, x, y, 0);
    if (hit < first || hit >= end) return false;
    const int32_t span = g_element_span(el + hit, count - hit);
    for (int32_t i = hit; i < hit + span; ++i)
      if (el[i].code == kVAnimate && static_cast<int8_t>(el[i].p3) == e.s.anim_number) return true;
    end = hit;  // try the figures below
  }
  return false;
}

std::vector<path_point> path_of(const gbox_name_entry& e) {
  std::vector<path_point> points(static_cast<size_t>(std::max(e.path_count, 0)));
  for (size_t i = 0; i < points.size(); ++i) points[i].x = e.path[4 * i], points[i].y = e.path[4 * i + 1];
  return points;
}

// The knob's point at its distance along the path.
void knob_point(const gbox_name_entry& e, int32_t* x, int32_t* y) {
  double walked = 0;
  *x = e.path[0], *y = e.path[1];
  for (int32_t i = 1; i < e.path_count; ++i) {
    const double x0 = e.path[4 * (i - 1)], y0 = e.path[4 * (i - 1) + 1];
    const double x1 = e.path[4 * i], y1 = e.path[4 * i + 1];
    const double len = std::hypot(x1 - x0, y1 - y0);
    *x = static_cast<int32_t>(x1), *y = static_cast<int32_t>(y1);
    if (walked + len >= e.s.knob_distance) {
      const double f = len > 0 ? (e.s.knob_distance - walked) / len : 0;
      *x = static_cast<int32_t>(x0 + (x1 - x0) * f), *y = static_cast<int32_t>(y0 + (y1 - y0) * f);
      return;
    }
    walked += len;
  }
}

bool in_knob(const gbox_rec* box, const gbox_name_entry& e, const QeRect& origin, int32_t x, int32_t y) {
  int32_t kx = 0, ky = 0;
  knob_point(e, &kx, &ky);
  kx += origin.x, ky += origin.y;
  const int32_t r = gbox_scale_coord(box, e.s.knob_radius, 0);
  if (r < 0) return false;  // no editing mode in the server
  return x >= kx - r && x < kx + r && y >= ky - r && y < ky + r;
}

struct Scan {
  obj_rec* object;
  gbox_rec* box;
  QeRect origin;
  int32_t x, y;
  int32_t best = kFar;
};

int32_t scan(Scan& s, int32_t only) {
  int32_t count = 0;
  const vector_element* el = gbox_element_array(s.box, &count);
  int32_t column = 0, row = 0;
  const bool inside = gbox_cursor_cell(s.object, s.x, s.y, &column, &row);
  int32_t result = -1;
  for (int32_t i = only < 0 ? 0 : only; i < (only < 0 ? s.box->entry_count : only + 1); ++i) {
    gbox_name_entry& e = s.box->entries[i];
    if (e.path_count < 1 || !e.path) {
      if (!(e.flags & kEntryValueRange)) continue;
      if (e.flags & kTakenAtOnce) return i;
      if (!el) continue;
      if (!(e.flags & kModeKinds)) result = i, s.best = 0;
      else if ((e.flags & kEntryModePress) && inside && pressed_figure(el, count, e, column, row)) result = i;
      continue;
    }
    const int32_t tolerance = gbox_scale_coord(s.box, e.s.knob_radius, 0);
    const std::vector<path_point> points = path_of(e);
    const ObjectOrigin origin{s.origin.x, s.origin.y};
    int32_t distance = kFar, px = 0, py = 0, found = -1;
    path_nearest_point(&origin, points.data(), e.path_count, s.x, s.y, &distance, &px, &py, tolerance, &found);
    const int32_t span = e.s.pos_max - e.s.pos_min;
    if (found < 0 || distance >= s.best || distance > tolerance || span == 0) continue;
    s.best = distance;
    if (e.s.range_length == 0) e.s.range_length = 1000;
    e.s.knob_distance = static_cast<int32_t>(int64_t{e.s.pos} * e.s.range_length / span);
    result = i;
  }
  return result;
}

}  // namespace

int32_t find_g_element(obj_rec* object, const area_rec* area, int32_t x, int32_t y, int32_t entry) {
  gbox_rec* box = gbox_of_object(object);
  if (!box || !box->entries || box->entry_count <= 0 || entry >= box->entry_count) return -1;
  area_rec own;
  if (!area) {
    if (calc_obj_work_area(object, &own, -1, -1) < 0) return -1;
    area = &own;
  }
  if (x == kNoValue) {
    const PointerPosition p = pointer_position();
    x = p.x, y = p.y;
  }
  Scan s{object, box, area->rect[kAreaClient], x, y};
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t found = scan(s, entry);
    if (found < 0) break;
    const gbox_name_entry& e = box->entries[found];
    if (!(e.flags & kEntryAlongPath) || e.path_count < 2 || !e.path || in_knob(box, e, s.origin, x, y)) return found;
  }
  if (entry == -1)
    for (int32_t i = 0; i < box->entry_count; ++i)
      if (box->entries[i].flags & kTakenAtOnce) return i;
  return -1;
}

}  // namespace qe
