#include "server/core/pointer_trail.h"

#include <cstring>

#include "server/core/memory.h"

namespace qe {

PointerTrail& pointer_trail() {
  static PointerTrail t;
  return t;
}

bool alloc_pointer_trail() {
  PointerTrail& t = pointer_trail();
  if (!t.samples) t.samples = static_cast<trail_sample*>(mem_alloc(long(kTrailSamples) * long(sizeof(trail_sample))));
  return t.samples != nullptr;
}

void free_pointer_trail() {
  PointerTrail& t = pointer_trail();
  (void)mem_free(t.samples);  // a refused block is reported there and left alone
  t.samples = nullptr;
  t.count = 0;
}

const trail_sample* trail_at(int32_t i) {
  const PointerTrail& t = pointer_trail();
  if (!t.samples || i < 0 || i >= t.count || i >= kTrailSamples) return nullptr;
  return &t.samples[i];
}

void trim_pointer_trail(int32_t to, int32_t keep) {
  PointerTrail& t = pointer_trail();
  if (!t.samples || keep <= 0 || to < 0 || t.count < keep || to + keep > kTrailSamples) return;
  std::memmove(&t.samples[to], &t.samples[t.count - keep], size_t(keep) * sizeof(trail_sample));
  t.count = to + keep;
}

void trail_from_press() {
  PointerTrail& t = pointer_trail();
  int32_t first = 0;
  while (t.samples && first < t.count && t.samples[first].code == 0) ++first;
  if (first > 0 && first < t.count) trim_pointer_trail(0, t.count - first);
}

}  // namespace qe
