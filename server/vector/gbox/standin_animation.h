// Stand-in for the animation list: queued movements are only noted.
#pragma once
#include <cstdint>
#include <vector>

namespace qe {

struct obj_rec;
struct gbox_name_entry;

// Moves the entry's value (kind 32) or position (kind 39) to `target` over its travel time.
void queue_animation(int32_t kind, obj_rec* object, gbox_name_entry* entry, int32_t target);

struct QueuedAnimation {
  int32_t kind;
  gbox_name_entry* entry;
  int32_t target;
};
// Noted while a test records (standin_recording).
std::vector<QueuedAnimation>& queued_animations();

}  // namespace qe
