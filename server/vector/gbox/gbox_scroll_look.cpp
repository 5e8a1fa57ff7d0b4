// The box's frame put back after scrolling (apart from the view code, whose
// bar constants differ from the scroll bars').
#include "server/forms/frame_events.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/vector/gbox/gbox_scrolling.h"

namespace qe {

void gbox_scroll_look_back(obj_rec* object, const area_rec* areas, int32_t code) {
  erase_scroll_overlay(object);
  if (code >= kEventWindowDown && code <= kEventWindowLeft) draw_frame_button(code, areas, object);
}

}  // namespace qe
