#include "server/vector/masks/surface_utils.h"

#include <algorithm>
#include <cstring>

#include "server/core/memory.h"
#include "server/render/draw_state.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/raster_internal.h"

namespace qe {

int set_clip_rect(display_rec* d, const QeRect& a, const QeRect& b) {
  if (!d) return 0;
  const int64_t x0 = std::max<int64_t>({a.x, b.x, 0}), y0 = std::max<int64_t>({a.y, b.y, 0});
  const int64_t x1 = std::min<int64_t>({int64_t(a.x) + a.w, int64_t(b.x) + b.w, d->width});
  const int64_t y1 = std::min<int64_t>({int64_t(a.y) + a.h, int64_t(b.y) + b.h, d->height});
  if (x1 <= x0 || y1 <= y0) return 0;
  d->clip_x0 = int32_t(x0), d->clip_y0 = int32_t(y0), d->clip_x1 = int32_t(x1 - 1), d->clip_y1 = int32_t(y1 - 1);
  return 1;
}

void set_blend_from_transparency(display_rec* d, const int32_t* transparency) {
  if (!d || d->draw_mode == kModeXor) return;
  const int32_t t = transparency && d->bits_per_pixel >= 15 ? std::clamp(*transparency, 0, 255) : 0;
  int opacity = (d->pixel_flags & kInvertedTransparency) ? t : 255 - t;
  if (opacity > 0 && opacity < 255) opacity = raster::marked(opacity, alpha_marker_mode);
  d->alpha = int16_t(opacity);
  if (d->draw_mode != kModePixelList) d->draw_mode = opacity == 255 ? kModeCopy : kModeAlpha;
}

QeRect* add_refresh_rect(const QeRect& r, QeRect* list, int32_t* count) {
  if (!count) return list;
  if (r.w <= 0 || r.h <= 0) return list;
  const int32_t n = std::max(*count, 0);
  auto* grown = static_cast<QeRect*>(mem_realloc(list, long(n) * long(sizeof(QeRect)), long(n + 1) * long(sizeof(QeRect))));
  if (!grown) return list;
  grown[n] = r;
  *count = n + 1;
  return compact_rects(grown, count);
}

raster_record* make_raster_record(const path_point* points, int32_t count, const int32_t values[9]) {
  auto* r = static_cast<raster_record*>(mem_alloc(sizeof(raster_record)));
  if (!r) return nullptr;
  if (points && count > 0) {
    r->points = static_cast<path_point*>(mem_alloc_raw(long(count) * long(sizeof(path_point))));
    if (!r->points) {
      mem_free(r);
      return nullptr;
    }
    std::memcpy(r->points, points, size_t(count) * sizeof(path_point));
    r->count = count;
  }
  if (values) std::memcpy(r->values, values, sizeof(r->values));
  return r;
}

void free_raster_record(raster_record* r) {
  if (!r) return;
  mem_free(r->points);
  mem_free(r);
}

}  // namespace qe
