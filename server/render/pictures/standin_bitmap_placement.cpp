#include "server/render/pictures/standin_bitmap_placement.h"

#include <cstdlib>

#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/window_areas.h"
#include "server/render/pictures/bitmap_placement.h"

namespace qe {
namespace {

constexpr uint32_t kAttrFitToArea = 0x80, kAttrNoFrame = 0x800;

int32_t zoomed(int32_t n, int8_t zoom) { return zoom > 1 ? n * zoom : zoom < -1 ? n / -zoom : n; }

}  // namespace

int32_t image_object_size(obj_rec* o, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  int32_t ox = 0, oy = 0, dw = 0, dh = 0;
  const RscGlobals& g = rsc();
  if (o && o->typ == QE_BITMAP && g.images && o->structur >= 0 && o->structur < g.image_count) {
    const image_rec& r = g.images[o->structur];
    const auto zx = int8_t(uint32_t(o->v_pos) >> 16), zy = int8_t(uint32_t(o->v_pos) >> 24);
    dw = (o->ext & 0xffff) ? int32_t(o->ext & 0xffff) : zoomed(r.width, zx);
    dh = (o->ext >> 16) ? int32_t(o->ext >> 16) : zoomed(std::abs(int16_t(r.height)), zy);
    QeRect area{0, 0, o->width, o->height};
    if (!(o->attr & kAttrNoFrame)) {
      area_rec a;
      if (calc_obj_work_area(o, &a, 0, 0) == 0) {
        area = a.rect[kAreaClient];
        area.x -= o->x, area.y -= o->y;
      }
    }
    if (o->attr & kAttrFitToArea) (void)fit_aspect(int32_t(o->attr), r.width, r.height, area.w, area.h, &dw, &dh);
    ox = area.x, oy = area.y;
  }
  if (x) *x = ox;
  if (y) *y = oy;
  if (w) *w = dw;
  if (h) *h = dh;
  return 0;
}

}  // namespace qe
