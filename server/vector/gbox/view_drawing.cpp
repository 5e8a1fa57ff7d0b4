// Small settings the drawing of a graphic box takes from its view and elements.
#include "server/objects/lookup.h"
#include "server/render/draw_state.h"
#include "server/text/font_cache.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/win32/display_open.h"

namespace qe {

inline constexpr int32_t kGbox32BitRaster = 0x400000;

obj_rec* gbox_redrawn_object = nullptr;

bool direct_draw_allowed(obj_rec* object) {
  if (!gbox_redrawn_object || !object) return true;
  return object != gbox_redrawn_object && object != tree_head(gbox_redrawn_object);
}

int32_t gbox_raster_depth(const obj_rec* object) {
  const gbox_rec* box = gbox_of_object(object);
  if (!box) return 8;
  if (vector_target) return vector_target->bits_per_pixel;
  return (box->stored[kGboxFlagsWord] & kGbox32BitRaster) || screen_state().bits > 8 ? 32 : 8;
}

int32_t select_element_font(const vector_element* elements, int32_t index) {
  for (int32_t i = index; elements && i >= 0; --i) {
    if (kind_of(elements[i]) != kVFont) continue;
    set_font(elements[i].value1, elements[i].value2);
    return i;
  }
  return -1;
}

}  // namespace qe
