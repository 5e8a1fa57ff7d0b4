#include "server/vector/gbox/rect_redraw.h"

#include "server/core/memory.h"
#include "server/objects/area_rec.h"
#include "server/objects/refresh_rects.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/screen_copy.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe {

std::vector<QeRect> gbox_work_area_rects(obj_rec* o, const gbox_rec* box, const QeRect* list, int32_t count) {
  area_rec a{};
  QeRect p{};
  if (calc_obj_work_area(o, &a, 0, 0) < 0) return {};
  const QeRect& work = a.rect[kAreaClient];
  (void)gbox_visible_area(o, a, &p);
  gbox_align_picture(box->stored[kGboxViewType], work, &p);
  const bool up = gbox_raster_rows_up(box);
  std::vector<QeRect> out;
  for (int32_t i = 0; i < count; ++i) {
    const QeRect& r = list[i];
    out.push_back({p.x - work.x + r.x, p.y - work.y + (up ? r.y : p.h - r.y - r.h), r.w, r.h});
  }
  return out;
}

void gbox_show_raster_rects(obj_rec* o, const QeRect* list, int32_t count) {
  const gbox_rec* box = gbox_of_object(o);
  if (!box || !list || count < 1) return;
  const std::vector<QeRect> rects = gbox_work_area_rects(o, box, list, count);
  if (!rects.empty()) draw_refresh_rects(o, rects.data(), int32_t(rects.size()));
}

void gbox_redraw_range(obj_rec* o, int32_t first, int32_t end, QeRect** rects, int32_t* count,
                       bool incremental_only) {
  if (end > first) {
    const int32_t mode = incremental_only ? kDrawPartial : kDrawIncremental | kDrawCacheOnly;
    (void)draw_g_obj(o, mode, first, end - first, nullptr, 0, nullptr, 0);
  }
  *rects = g_changed_rects(o, *rects, count, first, end - first, nullptr);
  if (*count > 1) *rects = compact_rects(*rects, count);
  if (!incremental_only && *rects && *count > 0) (void)draw_g_obj(o, kDrawPartial, 0, kAllElements, *rects, *count, nullptr, 0);
}

}  // namespace qe
