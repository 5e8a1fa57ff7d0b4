#include "server/forms/press_wait.h"

#include <algorithm>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/request_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"

namespace qe {
namespace {

// An object remembered by number: nested calls may reload or reorder the
// resource's trees, so its pointer is not trusted across a wait.
struct ObjectKey {
  int32_t tree = -1, number = -1;
  bool set = false;
};

ObjectKey key_of(obj_rec* const* place) {
  ObjectKey k;
  if (!place || !*place || !_qe_addr_check(reinterpret_cast<intptr_t>(*place))) return k;
  const obj_rec* head = tree_head(*place);
  if (!head) return k;
  k.tree = head->name;
  k.number = *place == head ? -1 : (*place)->name;
  k.set = true;
  return k;
}

void refind(obj_rec** place, const ObjectKey& k) {
  if (!place || !k.set) return;
  const int32_t saved_error = error_word;
  *place = find_obj(k.tree, k.number);
  error_word = saved_error;
}

}  // namespace

uint32_t press_wait_cap_ms = 10000;

int32_t wait_while_pressed(int32_t limit, int32_t* x, int32_t* y, obj_rec** first, obj_rec** second) {
  int32_t px = pointer_position().x, py = pointer_position().y;
  const int32_t mode = pointer_mode();
  if (mode == kPointerThird) {
    if (x) *x = px;
    if (y) *y = py;
    return 0;
  }
  DrawingState& ds = drawing_state();
  const int32_t background = ds.background_colour, base = ds.base_colour;
  const int32_t light = ds.light_shade, dark = ds.dark_shade;
  const int32_t resource = current_rsc();
  const ObjectKey k1 = key_of(first), k2 = key_of(second);
  const uint32_t start = qe_get_ticks();
  const uint32_t span = limit > 0 ? std::min(uint32_t(limit), press_wait_cap_ms) : 0u;
  int32_t held = pump_pointer_events(&px, &py, mode);
  while (held && qe_get_ticks() - start < span) {
    if (MainLoopHooks& h = main_loop_hooks(); h.poll_input) h.poll_input();
    wait_for_event(-2);
    if (current_rsc() != resource && resource >= 0) (void)rs_change(resource);
    refind(first, k1);
    refind(second, k2);
    if (k1.set && (!*first || !find_window_of_obj(*first))) break;
    held = pump_pointer_events(&px, &py, mode);
  }
  held = pump_pointer_events(&px, &py, mode);
  ds.background_colour = background, ds.base_colour = base;
  ds.light_shade = light, ds.dark_shade = dark;
  if (x) *x = px;
  if (y) *y = py;
  return held;
}

}  // namespace qe
