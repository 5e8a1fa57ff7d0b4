// Stand-in of set_image_list (108) until the element objects exist: it takes
// the phases the client sends (the items, the image block, the names) so that
// the transfer completes, and answers with the image block's length (0
// without images).
#include <cstring>

#include "server/core/handlers.h"
#include "task_registration.h"

namespace qe::handlers {

int32_t set_image_list(Call& call) {
  auto ignore = [](const uint8_t*, int32_t, size_t) { return true; };
  int32_t block_length = 0;
  bool first_chunk = true;
  auto block = [&](const uint8_t* chunk, int32_t items, size_t) {
    if (first_chunk && items >= 4) std::memcpy(&block_length, chunk, sizeof block_length);
    first_chunk = false;
    return true;
  };
  bool ok = receive_chunked_phase(true, ignore);
  if (ok && call.arg[6] != 0) ok = receive_chunked_phase(false, block);
  if (ok) ok = receive_chunked_phase(false, ignore);
  return ok ? block_length : -1;
}

}  // namespace qe::handlers
