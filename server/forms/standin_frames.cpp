#include "server/forms/standin_frames.h"

#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"

namespace qe {
namespace {

bool inside(const QeRect& r, int32_t x, int32_t y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

}  // namespace

void (*arrow_held)() = nullptr;
bool press_button(obj_rec*, const QeRect& arrow, int32_t, int32_t*, int32_t) {
  if (arrow_held) arrow_held();
  int32_t x = 0, y = 0;
  (void)pump_pointer_events(&x, &y, pointer_mode());
  return inside(arrow, x, y);
}

}  // namespace qe
