// Drawing one object again only inside a list of changed rectangles, and
// telling the web display which regions changed.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "server/core/obj_visible.h"
#include "server/core/server_proto.h"
#include "server/core/window_stack.h"
#include "server/objects/area_rec.h"
#include "server/objects/refresh_rects.h"
#include "server/objects/set_handlers.h"
#include "server/objects/standin_object_changes.h"
#include "server/objects/object_drawing.h"
#include "server/objects/window_areas.h"

namespace qe {
namespace {

RefreshState& state() {
  static RefreshState s;
  return s;
}

int64_t area_of(const QeRect& r) { return int64_t(r.w) * r.h; }

QeRect bounding(const std::vector<QeRect>& rects) {
  int32_t x0 = rects[0].x, y0 = rects[0].y, x1 = rects[0].x + rects[0].w, y1 = rects[0].y + rects[0].h;
  for (const QeRect& r : rects) {
    x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Tells the web display: one region when the rectangles nearly fill their
// bounding box, else the parts packed into one picture.
void report(const obj_rec* obj, const std::vector<QeRect>& clipped) {
  if (clipped.empty()) return;
  int64_t total = 0;
  for (const QeRect& r : clipped) total += area_of(r);
  const QeRect box = bounding(clipped);
  if (clipped.size() >= 2 && area_of(box) < 2 * total) {
    web_refresh_message(37, obj, &box, 1);
    return;
  }
  web_refresh_message(37, obj, clipped.data(), int32_t(clipped.size()));
}

}  // namespace

const RefreshState& refresh_state() { return state(); }

RestrictedRefresh::RestrictedRefresh(std::vector<QeRect> rects, const QeRect& clip) {
  RefreshState& s = state();
  s.rects = std::move(rects);
  s.clip = clip;
  s.restricted = true;
}

RestrictedRefresh::~RestrictedRefresh() {
  RefreshState& s = state();
  s.restricted = false;
  s.rects.clear();
  s.clip = {};
}

void draw_refresh_rects(obj_rec* obj, const QeRect* rects, int32_t count) {
  if (!obj || !find_window_of_obj(obj) || !obj_is_visible(obj) || count < 0 || (count > 0 && !rects)) return;
  const bool trace = server_protocol_on();
  if (trace) {
    char line[64];
    std::snprintf(line, sizeof line, "draw_refresh_rects(%d)", int(count));
    write_protocol_line(line);
  }
  std::vector<QeRect> list(rects, rects + count);
  std::sort(list.begin(), list.end(), [](const QeRect& a, const QeRect& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  area_rec a{};
  QeRect inner{obj->x, obj->y, obj->width, obj->height};
  if (calc_obj_work_area(obj, &a, 0, 0) == 0 && area_present(a.rect[kAreaClient])) inner = a.rect[kAreaClient];
  if (list.size() == 1 && list[0].w == 0 && list[0].h == 0) list[0] = {0, 0, inner.w, inner.h};
  std::vector<QeRect> windows;
  std::vector<QeRect> clipped;
  const QeRect view{0, 0, inner.w, inner.h};
  for (const QeRect& r : list) {
    QeRect w{inner.x + r.x, inner.y + r.y, r.w, r.h};
    if (obj->elements & 0x800) w.x = inner.x;
    if (obj->elements & 0x100) w.y = inner.y;
    windows.push_back(w);
    const QeRect flipped{r.x, inner.h - r.h - r.y, r.w, r.h};
    QeRect c{};
    if (intersect_rects(view, flipped, &c)) clipped.push_back(c);
  }
  QeRect clip{};
  if (!windows.empty()) {
    QeRect box = bounding(windows), limited{};
    clip = intersect_rects(box, inner, &limited) ? limited : QeRect{0, 0, 0, 0};
    clip.x = std::max(0, clip.x);
  }
  {
    const RestrictedRefresh keep(std::move(windows), clip);
    _obj_draw(obj);
  }
  // Told once drawn: the browsers get pictures of the new pixels.
  report(obj, clipped);
  if (trace) write_protocol_line("draw_refresh_rects() done");
}

}  // namespace qe
