#include "server/core/pointer_grab.h"

#include "server/core/handlers.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"

namespace qe {
namespace {

constexpr int32_t kGrab = 54;
constexpr int32_t kUngrab = 57;

// Presses outside our windows reach the server only while the display
// holds the buttons of the whole screen.
void display_grab(bool on) {
  if (platform::Display* d = screen_state().display.get()) d->grab_buttons(on);
}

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
    display_grab(true);
  } else if (command == kUngrab && task == g.task) {
    // Another task's ungrab must not end this one's grab.
    g.active = false;
    display_grab(false);
  }
}

int32_t ungrab_buttons(int32_t task) {
  PointerGrab& g = pointer_grab();
  if (task < 0 || task != g.task) return -1;
  g.active = false;
  g.task = -1;
  display_grab(false);
  release_capture_unless_popup();  // a shown popup keeps the capture it holds
  return 0;
}

void end_pointer_grab_of(int32_t task) {
  if (task >= 0 && task == pointer_grab().task) (void)ungrab_buttons(task);
}

}  // namespace qe

namespace qe::handlers {

int32_t grab_buttons(Call&) { return -1; }
int32_t ungrab_buttons(Call& call) { return qe::ungrab_buttons(call.task); }

}  // namespace qe::handlers
