#include "server/forms/standin_env.h"

#include "server/core/memory.h"

namespace qe {

int draw_env_held = 0;

draw_env* alloc_env() {
  auto* e = static_cast<draw_env*>(mem_alloc(long(sizeof(draw_env))));
  if (e) ++draw_env_held;
  return e;
}

void free_env(draw_env* env) {
  if (!env) return;
  --draw_env_held;
  mem_free(env);
}

}  // namespace qe
