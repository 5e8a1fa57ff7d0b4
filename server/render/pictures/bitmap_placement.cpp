#include "server/render/pictures/bitmap_placement.h"

namespace qe {

int32_t fit_aspect(int32_t flags, int32_t src_w, int32_t src_h, int32_t area_w, int32_t area_h, int32_t* w,
                   int32_t* h) {
  int32_t rw = src_w, rh = src_h;
  if (flags & kBitmapResizeProp) {
    if (src_h <= 0 || area_h <= 0) {
      rw = rh = area_h;
    } else {
      const double r = double(src_w) / src_h;
      if (double(area_w) / area_h >= r)
        rw = int32_t(area_h * r + 0.5), rh = area_h;
      else
        rw = area_w, rh = int32_t(area_w / r + 0.5);
    }
  } else if (flags & kBitmapResize) {
    rw = area_w, rh = area_h;
  }
  if (w) *w = rw;
  if (h) *h = rh;
  return rw != src_w || rh != src_h ? 1 : 0;
}

}  // namespace qe
