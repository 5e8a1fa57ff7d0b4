#include "server/win32/menu_title_drag.h"

#include <algorithm>
#include <cstdlib>

#include "library/core/fifo.h"
#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/move_box.h"
#include "server/objects/lookup.h"
#include "server/render/redraw_state.h"
#include "server/win32/display_open.h"
#include "server/win32/menu_objects.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/window_proc.h"

namespace qe {
namespace {

constexpr int kFlagTitleDrag = 7;
constexpr int32_t kClickDistance = 20;
constexpr uint32_t kClickMs = 500, kStepMs = 20;
constexpr int32_t kEventWorkArea = -20;
constexpr uint8_t kStatPressed = 0x8;
constexpr uint32_t kLeftBit = 1;
// Event mode 3 drags the whole bar; its drop comes as window 6, code 9.
constexpr uint8_t kBarDragMode = 3;
constexpr int32_t kBarDragWindow = 6, kBarDragCode = 9;

platform::Display* display() { return screen_state().display.get(); }

// One round of nested input: what arrived meanwhile goes through the
// window procedure (which may call us again: the guard says no).
void pump() {
  if (main_loop_hooks().poll_input) (void)main_loop_hooks().poll_input();
  else if (platform::Display* d = display()) (void)d->deliver_events(window_proc());
}

// The button and position as the pointer records tell them, in the order
// they came: a release behind a move is read only after the move.
bool left_down() {
  (void)pump_pointer_events(nullptr, nullptr, pointer_mode());
  if (!(pointer_button_word() & kLeftBit)) return false;
  // A release the platform kept to itself shows only in its button state.
  const platform::Display* d = display();
  return qe_fifo_info(screen_state().pointer_fifo) > 0 || !d || (d->pointer_buttons() & platform::kMkLButton);
}

// Records written before the press are read first, as the main loop would
// have: they say nothing about the drag.
void take_earlier_records() {
  void* fifo = screen_state().pointer_fifo;
  for (int i = 0; fifo && i < 256 && qe_fifo_info(fifo) > 0; ++i)
    (void)pump_pointer_events(nullptr, nullptr, pointer_mode());
}

// Where a dragged title landed: task, resource, window number and object.
struct Drop {
  int32_t task = -1, rsc = -1, tree = -1, object = -1;
};

// A drop on a form gives the form and -20 (or the title of the same bar it
// fell on); on a window without a form, that window's record number. The
// whole bar names a formless window by its record number as window.
Drop drop_at(const window_rec* source, const obj_rec* title, int32_t x, int32_t y, bool whole_bar) {
  Drop d;
  const int32_t index = window_index_at_point(x, y);
  if (index <= 0) return d;
  const window_rec& w = window_stack()[size_t(index)];
  if (!w.tree || !_qe_addr_check(reinterpret_cast<intptr_t>(w.tree))) {
    if (whole_bar) d = {w.task, -1, index, -1};
    else d.object = index;
    return d;
  }
  d = {w.task, w.resource, w.tree->name, kEventWorkArea};
  if (&w == source && !whole_bar)
    if (const obj_rec* other = menu_bar_object_at(&w, x, y); other && other != title) d.object = other->name;
  return d;
}

// The rectangle of the whole bar: its entries together.
platform::Rect bar_rect(platform::WindowId window, const platform::Rect& first) {
  platform::Rect r = first;
  const platform::MenuHost& menus = display()->menus();
  for (uint32_t i = 0;; ++i) {
    const auto e = menus.bar_item_rect(window, i);
    if (!e) return r;
    r = {std::min(r.left, e->left), std::min(r.top, e->top), std::max(r.right, e->right), std::max(r.bottom, e->bottom)};
  }
}

// The title (in event mode 3 the whole bar) follows the pointer as a
// rectangle of its entry; a drop posts where it landed.
void drag_title(window_rec* w, obj_rec* title, platform::Rect entry, const PointerPosition& from) {
  const ScreenState& s = screen_state();
  const bool whole_bar = w->tree->event_mode == kBarDragMode;
  if (whole_bar) entry = bar_rect(platform::WindowId(w->window), entry);
  int32_t nx = 0, ny = 0;
  // The rectangle follows the pointer from where the press took it.
  pointer_position() = from;
  const int32_t moved = move_box(entry.left, s.height_1 - entry.bottom + 1, entry.width(), entry.height(), 0, 0, -1,
                                 0, &nx, &ny, nullptr, nullptr, 0);
  if (!moved) return;
  const PointerPosition& p = pointer_position();
  const Drop d = drop_at(w, title, p.x, p.y, whole_bar);
  const int32_t window = whole_bar ? kBarDragWindow : w->tree->name, code = whole_bar ? kBarDragCode : title->name;
  post_task_event(w->task, window, code, kTitleEventKey, d.task, d.rsc, d.tree, d.object, -1, -1, -1);
}

// The window and title again after nested input, which may have moved or
// removed either; false when one went.
bool refind(int32_t window, int32_t name, window_rec** w, obj_rec** title) {
  *w = find_window_by_handle(window);
  if (!*w || !(*w)->tree || !_qe_addr_check(reinterpret_cast<intptr_t>((*w)->tree))) return false;
  for (obj_rec* o = (*w)->tree + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o->typ == QE_MAIN_MENU && o->name == name) return (*title = o), true;
  return false;
}

}  // namespace

int32_t menu_title_drag(const platform::Event& press, const std::function<bool()>& activate) {
  platform::Display* d = display();
  window_rec* w = find_window_by_handle(int32_t(press.window));
  if (menu_drag_running() || !d || !w || !w->tree || !_qe_addr_check(reinterpret_cast<intptr_t>(w->tree))) return 0;
  if (w->tree->event_mode == 0) return 0;
  const ScreenState& s = screen_state();
  obj_rec* title = menu_bar_object_at(w, press.screen.x, s.height_1 - press.screen.y);
  if (!title) return 0;
  const int32_t window = w->window, name = title->name;
  const int32_t from_y = s.height_1 - press.screen.y;
  take_earlier_records();
  // The press itself wrote no pointer record.
  pointer_button_word() |= kLeftBit;
  pointer_position() = {press.screen.x, from_y};
  menu_drag_running() = true;
  if ((activate && !activate()) || !refind(window, name, &w, &title)) {
    pointer_button_word() &= ~kLeftBit;
    menu_drag_running() = false;
    return 1;  // eaten by the activation, or gone with it
  }
  const auto entry = d->menus().bar_item_rect(platform::WindowId(window), uint32_t(title->position));
  const KeepFlag busy(kFlagTitleDrag, true);
  (void)d->capture_pointer(platform::WindowId(window));
  title->stat |= kStatPressed;
  (void)d->menus().redraw_bar(platform::WindowId(window));
  const uint32_t start = qe_get_ticks();
  bool alive = true;
  for (;;) {
    pump();
    if (!(alive = refind(window, name, &w, &title))) break;
    if (!left_down()) {  // released near where it was pressed: a click
      post_task_event(w->task, w->tree->name, title->name, kTitleEventKey, -1, -1, -1, -1, -1, -1, -1);
      break;
    }
    const PointerPosition& p = pointer_position();
    const bool near = std::abs(p.x - press.screen.x) <= kClickDistance && std::abs(p.y - from_y) <= kClickDistance;
    if (!near || qe_get_ticks() - start >= kClickMs) break;
    (void)sleep_pumping(kStepMs * 1000);
  }
  if (alive && (pointer_button_word() & kLeftBit) && entry) drag_title(w, title, *entry, {press.screen.x, from_y});
  if (alive && refind(window, name, &w, &title)) {
    title->stat &= uint8_t(~kStatPressed);
    (void)d->menus().redraw_bar(platform::WindowId(window));
  }
  release_capture_unless_popup();
  menu_drag_running() = false;
  return 1;
}

}  // namespace qe
