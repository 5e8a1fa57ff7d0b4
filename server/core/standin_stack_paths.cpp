#include "server/core/standin_stack_paths.h"

#include <cstdlib>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/main_loop.h"
#include "server/core/pending_press.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/areas.h"
#include "server/forms/standin_form_open.h"
#include "server/render/hit_object.h"
#include "server/render/standin_hit_lists.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/standin_cursors.h"

namespace qe {
namespace {

constexpr uint32_t kSelectable = 0x1;
constexpr uint32_t kReleaseWaitMs = 30000;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

// The pointer in the coordinates of the window's objects.
bool to_object_coordinates(window_rec& w, int32_t x, int32_t y) {
  area_rec areas;
  if (calc_window_areas(w.tree, &areas) != 0) return false;
  const QeRect& c = areas.rect[kAreaClient];
  last_press_position() = {x - c.x, y - (c.y + c.h)};
  return true;
}

obj_rec* object_at(window_rec& w, int32_t x, int32_t y) {
  int32_t number = -1;
  if (!to_object_coordinates(w, x, y) || !hit_object(&w, &number, nullptr, kHitAny)) return nullptr;
  for (obj_rec* o = w.tree + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o->name == number) return o;
  return nullptr;
}

}  // namespace


void raise_window_rec(int32_t index) {
  note_form_open_call("raise_window_rec", {index});
  auto& stack = window_stack();
  platform::Display* d = screen_state().display.get();
  if (d && index > 0 && index < int32_t(stack.size())) d->restack(platform::WindowId(stack[size_t(index)].window),
                                                                  platform::Restack::Top);
}

int32_t maximize_window_rec(window_rec* w, int32_t mode) {
  note_form_open_call("maximize_window_rec", {w ? w->window : 0, mode});
  return 0;
}

bool object_drag_running() { return false; }
obj_rec* held_object() { return nullptr; }

PathEnd stack_key_path(StackOp& op) {
  read_input_record();
  op.code = -1;
  return PathEnd::Done;
}

int32_t classify_gesture() { return 0; }
void touch_track(int32_t kind) { note_form_open_call("touch_track", {kind}); }

int32_t set_cursor_form(int32_t number) { return set_cursor_shape(number); }

PointerTrail& pointer_trail() {
  static PointerTrail trail;
  return trail;
}

bool alloc_pointer_trail() {
  PointerTrail& t = pointer_trail();
  if (!t.samples) t.samples = static_cast<trail_sample*>(std::calloc(kTrailSamples, sizeof(trail_sample)));
  return t.samples != nullptr;
}

void free_pointer_trail() {
  std::free(pointer_trail().samples);
  pointer_trail() = PointerTrail{};
}

}  // namespace qe
