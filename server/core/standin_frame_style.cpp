#include "server/core/standin_frame_style.h"

#include "library/core/heap.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"

namespace qe {

FrameStyleValues& frame_style_values() {
  static FrameStyleValues v;
  return v;
}

void set_frame_style(const obj_rec*) { frame_style_values() = FrameStyleValues{}; }

int32_t get_window_buffer_mode(const obj_rec* obj) {
  if (!obj || !_qe_addr_check(reinterpret_cast<intptr_t>(obj))) return 0;
  if (obj->typ != QE_FIRSTOBJECT) return (obj->attr >> 12) & 1;
  if (obj->attr & 0x1000) return 7;
  const window_rec* w = (obj->attr & 0x800) ? find_window_of_obj(obj) : nullptr;
  return w && w->buffer_surface ? 7 : 0;
}

int32_t window_mode_bit1(const obj_rec* obj) {
  if (!obj || !_qe_addr_check(reinterpret_cast<intptr_t>(obj))) return 0;
  return get_window_buffer_mode(tree_head(const_cast<obj_rec*>(obj))) & 1;
}

}  // namespace qe
