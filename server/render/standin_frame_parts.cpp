#include "server/render/standin_frame_parts.h"

#include "server/core/standin_recording.h"

namespace qe {

std::vector<ScrollBarCall>& scroll_bar_calls() {
  static std::vector<ScrollBarCall> calls;
  return calls;
}

void draw_scroll_bar(const QeRect& r, const void*, int32_t range, int32_t position, int32_t mode) {
  if (standin_recording()) scroll_bar_calls().push_back({r, range, position, mode});
}

int32_t object_frame_kind(const obj_rec*, const obj_rec*) { return 0; }

}  // namespace qe
