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
#include "server/forms/standin_frames.h"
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

// 1, 2 or 3 when (x, y) lies away from the sample: across, up or down, aslant.
int32_t move_from(const trail_sample& first, int32_t x, int32_t y) {
  const int32_t dx = std::abs(x - first.x), dy = std::abs(y - first.y);
  if (dx <= point_tolerance() && dy <= point_tolerance()) return 0;
  return dx > 2 * dy ? 1 : dy > 2 * dx ? 2 : 3;
}

}  // namespace

// A press in the client area: the object under it, when it is selectable,
// gives its number once the button is released on it; a press on any other
// object notes the press for the rest event (once per press).
int32_t ObjectEventProc(obj_rec* tree, int32_t x, int32_t y, int32_t) {
  window_rec* found = valid(tree) ? find_window_of_obj(tree) : nullptr;
  if (!found) return -1;
  auto& stack = window_stack();
  const int32_t index = int32_t(found - stack.data());
  obj_rec* o = object_at(*found, x, y);
  if (!o) return -1;
  const int32_t number = o->name;
  if (!(o->handle & kSelectable)) {
    static uint32_t noted = 0;
    if (pointer_proc_state().presses != noted) {
      noted = pointer_proc_state().presses;
      set_pending_press(o);
    }
    return -1;
  }
  const uint32_t start = qe_get_ticks();
  while (read_pointer_pos(&x, &y) && qe_get_ticks() - start < kReleaseWaitMs) wait_for_event(-1);
  if (index >= int32_t(stack.size()) || stack[size_t(index)].tree != tree) return -1;
  if (window_index_at_point(x, y) != index) return -1;
  obj_rec* under = object_at(stack[size_t(index)], x, y);
  return under && under->name == number ? number : -1;
}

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

int32_t classify_gesture() {
  const PointerTrail& t = pointer_trail();
  if (!t.samples || t.count < 1 || t.samples[0].code == 0) return 0;
  const trail_sample& first = t.samples[0];
  bool released = false;
  for (int32_t i = 1; i < t.count; ++i) {
    const trail_sample& s = t.samples[i];
    if (s.code == 0) {
      released = true;
    } else if (released) {
      return 4;
    } else {
      // Held and moved away: a move, by its direction.
      if (const int32_t g = move_from(first, s.x, s.y)) return g;
    }
  }
  // Samples of one millisecond are not kept: the pointer itself tells a
  // held press that moved away.
  if (!released && (pointer_button_word() & 1)) return move_from(first, pointer_position().x, pointer_position().y);
  return 0;
}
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
