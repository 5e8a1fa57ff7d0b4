#include "server/forms/areas.h"

#include "library/core/heap.h"
#include "server/core/window_buffers.h"
#include "server/objects/lookup.h"
#include "server/objects/window_areas.h"

namespace qe {
namespace {

constexpr uint32_t kAttrServerFrame = 0x800;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr uint32_t kAttrOwnSize = 0x100;

}  // namespace

int32_t calc_window_areas(obj_rec* obj, area_rec* areas) {
  if (!obj || !areas || !_qe_addr_check(reinterpret_cast<intptr_t>(obj))) return -1;
  const uint8_t design = obj->design;
  const bool window = obj->typ == QE_FIRSTOBJECT;
  int32_t frame_flag = (obj->attr & (kAttrServerFrame | kAttrGeometryTaken)) ? 1 : 0;
  int32_t style = design;
  if (window && (obj->attr & (kAttrServerFrame | kAttrMaximised))) style = 4;
  if (window && (get_window_buffer_mode(obj) & 2)) {
    set_frame_style(obj);
    frame_flag |= 0x1000;
  }
  clear_area_rec(areas);
  calculate_window(obj->x, obj->y, obj->width, obj->height, int32_t(uint16_t(obj->elements)), style, areas,
                   frame_flag | int32_t(obj->attr & kAttrServerFrame), (obj->attr & 0x42) == 2 ? 1 : 0);
  if (window && (obj->attr & (kAttrServerFrame | kAttrOwnSize))) {
    QeRect& client = areas->rect[kAreaClient];
    client.w = obj->width;
    client.h = obj->height;
    areas->rect[kAreaObject] = areas->rect[kAreaInner] = client;
  }
  obj->design = design;
  return 0;
}

bool is_button_type(const obj_rec* obj) {
  return obj && is_button_like(obj->typ);
}

}  // namespace qe
