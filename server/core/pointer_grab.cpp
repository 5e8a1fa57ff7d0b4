#include "server/core/pointer_grab.h"

#include "server/core/handlers.h"
#include "server/win32/pointer_proc.h"

namespace qe {
namespace {

constexpr int32_t kGrab = 54;
constexpr int32_t kUngrab = 57;

}  // namespace

PointerGrab& pointer_grab() {
  static PointerGrab grab;
  return grab;
}

void note_pointer_grab(int32_t command, int32_t task) {
  PointerGrab& g = pointer_grab();
  if (command == kGrab) {
    g.active = true;
    g.task = task;
  } else if (command == kUngrab && task == g.task) {
    // Another task's ungrab must not end this one's grab.
    g.active = false;
  }
}

int32_t ungrab_buttons(int32_t task) {
  PointerGrab& g = pointer_grab();
  if (task < 0 || task != g.task) return -1;
  g.active = false;
  g.task = -1;
  release_capture_unless_popup();  // a shown popup keeps the capture it holds
  return 0;
}

}  // namespace qe

namespace qe::handlers {

int32_t grab_buttons(Call&) { return -1; }
int32_t ungrab_buttons(Call& call) { return qe::ungrab_buttons(call.task); }

}  // namespace qe::handlers
