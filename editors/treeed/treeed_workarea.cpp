#include "editors/treeed/treeed_workarea.h"

#include "library/objects/objects.h"
#include "library/objects/windows.h"

namespace qe::treeed {
namespace {

std::vector<Area> work_areas() {
  std::vector<Area> areas;
  int count = qe_get_work_area(-1, -1, nullptr, nullptr);
  // More monitors than this are no screen we serve.
  for (int i = 0; i < count && i < 64; ++i) {
    Area a{};
    if (qe_get_work_area_absolut(-2, i, &a.x, &a.y, &a.width, &a.height) != -1) areas.push_back(a);
  }
  return areas;
}

}  // namespace

int area_holding_centre(const std::vector<Area>& areas, int32_t cx, int32_t cy) {
  for (size_t i = 0; i < areas.size(); ++i) {
    const Area& a = areas[i];
    if (cx > a.x && cx < a.x + a.width && cy > a.y && cy < a.y + a.height) return static_cast<int>(i);
  }
  return static_cast<int>(areas.size()) - 1;
}

int area_holding_point(const std::vector<Area>& areas, int32_t px, int32_t py) {
  for (size_t i = 0; i < areas.size(); ++i) {
    const Area& a = areas[i];
    if (px >= a.x && px < a.x + a.width && py >= a.y && py < a.y + a.height) return static_cast<int>(i);
  }
  return -1;
}

int work_area_origin(const Object& w, int32_t* x, int32_t* y) {
  std::vector<Area> areas = work_areas();
  int i = area_holding_centre(areas, w.x + w.width / 2, w.y + w.height / 2);
  *x = i >= 0 ? areas[i].x : 0;
  *y = i >= 0 ? areas[i].y : 0;
  return static_cast<int>(areas.size());
}

int place_on_pointer_work_area(Object& w) {
  int32_t px = 0, py = 0;
  if (qe_mouse_info(5, -1, &px, &py, nullptr, nullptr, nullptr) < 0) return -1;
  std::vector<Area> areas = work_areas();
  int i = area_holding_point(areas, px, py);
  if (i < 0) return -1;
  w.x += areas[i].x, w.y += areas[i].y;
  qe_set_obj_desc(w.name, -1, &w);
  return i;
}

}  // namespace qe::treeed
