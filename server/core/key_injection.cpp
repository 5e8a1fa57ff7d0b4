#include "server/core/key_injection.h"

#include <cstdint>

#include "server/core/event_queue.h"
#include "server/core/focus_rules.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/objects/lookup.h"

namespace qe {
namespace {

constexpr int16_t kWindowRecord = 13;
constexpr uint32_t kHasFocus = 0x400;

// The key path reads the window's active input object: the object the key is
// for stands in for it during the run, and the old one comes back after.
int32_t inject_key(int32_t tree, int32_t object) {
  obj_rec* o = find_obj(tree, object);
  if (!o) return -1;
  window_rec* w = find_window_of_obj(o);
  const int32_t before = w && w->active_input ? w->active_input->name : -1;
  const bool stand_in = w && o->typ != kWindowRecord && !(o->handle & kHasFocus);
  if (stand_in) w->active_input = o;
  const int32_t r = window_stack_op(kStackInjectKey, reinterpret_cast<intptr_t>(o));
  // The key may have closed the window or removed the object.
  obj_rec* again = stand_in ? find_obj(tree, object) : nullptr;
  window_rec* still = again ? find_window_of_obj(again) : nullptr;
  if (still && still == w && still->active_input == again)
    still->active_input = before >= 0 ? find_obj(tree, before) : nullptr;
  return r;
}

// The window of the object the keys are for, when that window takes typed
// input at all; keys for a window without an input object take the plain
// key path to its task.
int32_t object_window(int32_t tree, int32_t object) {
  obj_rec* o = find_obj(tree, object);
  const window_rec* w = o ? find_window_of_obj(o) : nullptr;
  return w && w->active_input ? w->window : -1;
}

int32_t active_input_window() {
  const window_rec* w = find_focus_window();
  return w && w->active_input ? w->window : -1;
}

}  // namespace

void connect_key_injection(EventSources& sources) {
  sources.window_stack_input = inject_key;
  sources.active_input_window = active_input_window;
  sources.object_window = object_window;
}

}  // namespace qe
