#include "server/render/pictures/standin_vector_render.h"

#include <cstring>

#include "server/core/standin_recording.h"
#include "server/render/shadow_displays.h"

namespace qe {

uint32_t vector_draw_fill = 0;

std::vector<VectorDrawCall>& vector_draw_calls() {
  static std::vector<VectorDrawCall> calls;
  return calls;
}

int32_t draw_g_obj(vector_object* object) {
  if (!standin_recording() || !object || shadow_display_count < 1) return 0;
  const shadow_display_entry& e = shadow_display_stack[shadow_display_count - 1];
  vector_draw_calls().push_back({e.rect[2], e.rect[3], object->box_width, object->box_height});
  const display_rec* d = e.display;
  if (!vector_draw_fill || !d) return 0;
  for (int32_t y = e.rect[1]; y < e.rect[1] + e.rect[3]; ++y) {
    const int64_t at = d->rows[y] + int64_t(e.rect[0]) * 4;
    if (at < 0 || at + int64_t(e.rect[2]) * 4 > d->pixels_size) continue;
    for (int32_t x = 0; x < e.rect[2]; ++x) std::memcpy(d->pixels + at + x * 4, &vector_draw_fill, 4);
  }
  return 0;
}

}  // namespace qe
