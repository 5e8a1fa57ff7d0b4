#include "server/render/standin_frame_parts.h"

#include "server/render/draw2d.h"

namespace qe {

std::function<void(const IconCall&)> icon_call_observer;

void draw_icon(const QeRect& r, const void* icon, const void* label, int32_t colour, int32_t pressed,
               const frame_style* frame, int32_t attr, int32_t handle) {
  if (icon_call_observer)
    icon_call_observer({r, icon, colour, pressed, frame ? *frame : frame_style{}, label, attr, handle});
  fill_area_rec(r, colour);
}

std::function<void(const ScrollBarCall&)> scroll_bar_observer;

void draw_scroll_bar(const QeRect& r, const void*, int32_t range, int32_t position, int32_t mode) {
  if (scroll_bar_observer) scroll_bar_observer({r, range, position, mode});
}


int32_t object_frame_kind(const obj_rec*, const obj_rec*) { return 0; }

}  // namespace qe
