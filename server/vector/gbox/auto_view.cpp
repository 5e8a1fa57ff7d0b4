#include "server/vector/gbox/auto_view.h"

#include <algorithm>

#include "library/vectors/vector.h"
#include "server/vector/gbox/set_view.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe {
namespace {

inline constexpr uint32_t kAttrFitPicture = 0x800, kAttrFitWithoutBars = 0x80;
// The bits of the scroll-bar word that say a bar is there; the others are settings.
inline constexpr int32_t kScrollBarsShown = 0x100 | 0x800;
inline constexpr int32_t kAlignBits = 0xff00, kFitAspect = 0x8800;
inline constexpr int32_t kAlignLeft = 0x100, kAlignRight = 0x400, kAlignTop = 0x1000, kAlignBottom = 0x4000;

int32_t place(int64_t start, int64_t extent, int64_t size, bool low, bool high) {
  const int64_t v = low ? start : high ? start + extent - size : start + (extent - size) / 2;
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

bool auto_view_rect(int32_t type, const QeRect& bounds, int32_t area_w, int32_t area_h, QeRect* view) {
  const int32_t kind = type & 0xff;
  if (kind == kViewAnisotrop) {
    *view = bounds;
    return true;
  }
  if (kind == kViewFixedPixelSize && (type & kViewPixelZoom)) return false;
  if (kind != kViewIsotrop && kind != kViewFixedPixelSize) return false;
  int64_t w = area_w, h = area_h;
  if (kind == kViewIsotrop && (type & kFitAspect)) {
    w = bounds.w, h = bounds.h;
    // The picture keeps its height when it is relatively narrower than the area.
    if (bounds.h > 0 && area_h > 0 && double(bounds.w) / bounds.h <= double(area_w) / area_h)
      w = int64_t(bounds.h) * area_w / area_h;
    else if (area_w > 0)
      h = int64_t(bounds.w) * area_h / area_w;
  }
  view->w = int32_t(std::clamp<int64_t>(w, 0, INT32_MAX)), view->h = int32_t(std::clamp<int64_t>(h, 0, INT32_MAX));
  view->x = place(bounds.x, bounds.w, view->w, !(type & kAlignRight) && (type & kAlignLeft), type & kAlignRight);
  // y grows upwards: the top is the high end.
  view->y = place(bounds.y, bounds.h, view->h, !(type & kAlignTop) && (type & kAlignBottom), type & kAlignTop);
  return true;
}

bool gbox_fits_picture(const obj_rec* object) {
  return (object->attr & kAttrFitPicture) ||
         ((object->attr & kAttrFitWithoutBars) && !(object->elements & kScrollBarsShown));
}

void gbox_auto_view(obj_rec* object, gbox_rec* box, int32_t area_w, int32_t area_h) {
  const auto* vo = static_cast<const vector_object*>(box->vector_object);
  if (!vo || vo->list_count < 1 || !vo->lists || vo->lists[0].count < 1) return;
  const int32_t type = box->stored[kGboxViewType];
  if (!gbox_fits_picture(object) || !(type & kAlignBits)) return;
  QeRect view{};
  if (!auto_view_rect(type, {vo->box_x, vo->box_y, vo->box_width, vo->box_height}, area_w, area_h, &view)) return;
  // The view call may redraw; the type word and flags stay the box's own.
  const int32_t flags = box->stored[kGboxFlagsWord];
  (void)set_g_view(object, -1, 0, view.x, view.y, view.w, view.h, view.x, view.y, view.w, view.h);
  box->stored[kGboxViewType] = type;
  box->stored[kGboxFlagsWord] = flags | (box->stored[kGboxFlagsWord] & kGboxDrawNew);
}

}  // namespace qe
