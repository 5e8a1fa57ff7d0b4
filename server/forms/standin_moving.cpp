#include "server/forms/standin_moving.h"

#include "server/render/mark_frames.h"

namespace qe {

int32_t lower_pointer_limit() { return 0; }

int32_t& focus_frame_draws() {
  static int32_t n = 0;
  return n;
}
void draw_focus_frame(obj_rec* object) {
  ++focus_frame_draws();
  draw_mark_frame(object);
}

}  // namespace qe
