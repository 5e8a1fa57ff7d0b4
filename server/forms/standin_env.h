// Stand-in for the drawing environment: records that save the drawing state and give it
// back. Until the state exists they only count what is held.
#pragma once
#include <cstdint>

namespace qe {

struct draw_env {
  int32_t words[33];
};
draw_env* alloc_env();
// Restores the state saved in the record and releases it; null is ignored.
void free_env(draw_env* env);
extern int draw_env_held;

}  // namespace qe
