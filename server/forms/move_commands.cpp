// Commands 82 and 89: the client's point list and result places are
// addresses in its own module, resolved and checked before anything moves.
#include <algorithm>

#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/forms/move_box.h"
#include "server/forms/rubber_band.h"
#include "server/objects/lookup.h"

namespace qe::handlers {
namespace {

constexpr int32_t kMaxOutlinePoints = kMoveWorkBytes / int32_t(sizeof(outline_point));

// A result place: null for 0 (none asked); false when the address does not
// lie in the client's module.
bool place(const Call& call, int32_t word, int32_t** out) {
  *out = nullptr;
  if (word == 0) return true;
  *out = static_cast<int32_t*>(call.resolve(word, sizeof(int32_t)));
  return *out != nullptr;
}

obj_rec* tree_arg(int32_t word) { return word > 0 ? find_obj(word, -1) : nullptr; }

}  // namespace

int32_t move_box(Call& call) {
  int32_t* places[2];
  for (int k = 0; k < 2; ++k)
    if (!place(call, call.arg[8 + k], &places[k])) return fail_request(kWrongAddress, __LINE__);
  const int32_t count = std::clamp(call.arg[12], 0, kMaxOutlinePoints);
  const outline_point* points = nullptr;
  if (call.arg[11] != 0 && count > 0) {
    points = static_cast<const outline_point*>(call.resolve(call.arg[11], size_t(count) * sizeof(outline_point)));
    if (!points) return fail_request(kWrongAddress, __LINE__);
  }
  return qe::move_box(call.arg[0], call.arg[1], call.arg[2], call.arg[3], call.arg[4], call.arg[5], call.arg[6],
                      call.arg[7], places[0], places[1], tree_arg(call.arg[10]), points, points ? count : 0);
}

int32_t size_box(Call& call) {
  int32_t* places[4];
  for (int k = 0; k < 4; ++k)
    if (!place(call, call.arg[7 + k], &places[k])) return fail_request(kWrongAddress, __LINE__);
  const uint32_t part = uint32_t(call.arg[0]);
  obj_rec* object = (part & kSizeLive) ? nullptr : tree_arg(call.arg[12]);
  return qe::size_box(part, call.arg[1], call.arg[2], call.arg[3], call.arg[4], call.arg[5], call.arg[6], places[0],
                      places[1], places[2], places[3], call.arg[11], object);
}

}  // namespace qe::handlers
