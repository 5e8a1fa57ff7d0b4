#include "server/vector/gbox/standin_animation.h"

#include "server/core/standin_recording.h"

namespace qe {

std::vector<QueuedAnimation>& queued_animations() {
  static std::vector<QueuedAnimation> calls;
  return calls;
}

void queue_animation(int32_t kind, obj_rec*, gbox_name_entry* entry, int32_t target) {
  if (standin_recording()) queued_animations().push_back({kind, entry, target});
}

}  // namespace qe
