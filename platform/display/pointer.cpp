// Pointer input in the window model: which window an event goes to (capture,
// the implicit capture of a press, else the window under the pointer),
// click-to-focus, pointer leaving, confinement, and the interactive move's
// use of the pointer. Both backends report here.
#include <algorithm>

#include "platform/display/window_model.h"
#include "platform/display/window_record.h"

namespace qe::platform {
namespace {

uint32_t mk_bit(MouseButton b) {
  switch (b) {
    case MouseButton::Left: return kMkLButton;
    case MouseButton::Middle: return kMkMButton;
    case MouseButton::Right: return kMkRButton;
    default: return 0;
  }
}

}  // namespace

Point WindowModel::clamp_pointer(Point p) const {
  Rect area = Rect::from_size(backend_->screen().size);
  if (confine_) area = area.intersected(*confine_);
  if (area.empty()) return p;
  return {std::clamp(p.x, area.left, area.right - 1), std::clamp(p.y, area.top, area.bottom - 1)};
}

WindowId WindowModel::pointer_target(WindowId hint, Point p) const {
  if (capture_ != kNoWindow) return capture_;
  if (implicit_ != kNoWindow) return implicit_;
  if (hint != kNoWindow) {
    const Window* win = find(hint);
    return win && mapped(*win) && win->enabled ? hint : kNoWindow;
  }
  const WindowHit hit = window_at(p);
  return hit.kind == HitKind::Own ? WindowId(hit.window) : kNoWindow;
}

Event WindowModel::pointer_event(EventType t, WindowId w, Point p) const {
  Event e;
  e.type = t;
  e.window = w;
  e.screen = p;
  if (const Window* win = find(w)) {
    e.client = {p.x - win->client.left, p.y - win->client.top};
    // Under a capture every event counts as the client's, as Windows has it.
    if (capture_ != w && over_strip(*win, p) && hit(*win, p)) e.area = PointerArea::MenuBar;
  }
  e.buttons = buttons_;
  return e;
}

void WindowModel::on_pointer_move(WindowId hint, Point p) {
  pointer_ = p;
  if (drag_) {
    drag_motion(p);
    return;
  }
  if (menus_->intercept_pointer(p, 0, MouseButton::None)) return;
  const WindowId t = pointer_target(hint, p);
  if (hover_ != kNoWindow && hover_ != t) on_pointer_leave(hover_);
  if (t == kNoWindow) {
    if (grab_buttons_) queue(pointer_event(EventType::PointerMove, kNoWindow, p));
    return;
  }
  hover_ = t;
  queue(pointer_event(EventType::PointerMove, t, p));
}

void WindowModel::on_pointer_button(WindowId hint, Point p, MouseButton b, bool down) {
  pointer_ = p;
  if (down)
    buttons_ |= mk_bit(b);
  else
    buttons_ &= ~mk_bit(b);
  if (drag_) {
    // The move loop takes the pointer: the window sees only its result.
    drag_motion(p);
    if (buttons_ == 0) {
      end_drag();
      implicit_ = kNoWindow;
    }
    return;
  }
  // An open menu takes every button; a left press on a title opens one.
  if (menus_->intercept_pointer(p, down ? 1 : 2, b)) {
    if (buttons_ == 0) implicit_ = kNoWindow;
    return;
  }
  const WindowId t = pointer_target(hint, p);
  if (!down && buttons_ == 0) implicit_ = kNoWindow;
  if (t == kNoWindow && !grab_buttons_) return;
  bool activating = false;
  if (down && t != kNoWindow && capture_ == kNoWindow && implicit_ == kNoWindow) {
    implicit_ = t;
    const Window* win = find(t);
    if (win && activatable(*win) && active_ != t) activating = activate(t, true);
  }
  Event e = pointer_event(EventType::PointerButton, t, p);
  e.button = b;
  e.down = down;
  e.activating = activating;
  queue(e);
}

void WindowModel::on_pointer_wheel(WindowId hint, Point p, int32_t delta) {
  pointer_ = p;
  if (drag_ || delta == 0 || menus_->tracking()) return;
  const WindowId t = pointer_target(hint, p);
  if (t == kNoWindow) return;
  Event e = pointer_event(EventType::PointerWheel, t, p);
  e.wheel = delta > 0 ? kWheelDelta : -kWheelDelta;
  queue(e);
}

void WindowModel::on_pointer_leave(WindowId w) {
  menus_->pointer_left(w);
  if (w != hover_ || !find(w) || capture_ == w || implicit_ == w) return;
  hover_ = kNoWindow;
  queue(pointer_event(EventType::PointerLeave, w, pointer_));
}

bool WindowModel::capture_pointer(WindowId w) {
  Window* win = find(w);
  if (!win || !mapped(*win)) return false;
  if (capture_ == w) return true;
  if (!backend_->grab_pointer(w)) return false;
  const WindowId old = capture_;
  capture_ = w;
  if (old != kNoWindow) {
    Event e;
    e.type = EventType::CaptureLost;
    e.window = old;
    e.other = w;
    queue(e);
  }
  return true;
}

// Outside our windows nobody would see the buttons: the backend takes them
// from the whole screen.
void WindowModel::grab_buttons(bool on) {
  if (on == grab_buttons_) return;
  grab_buttons_ = on;
  backend_->grab_buttons(on);
}

bool WindowModel::release_capture() {
  if (capture_ == kNoWindow) return false;
  backend_->ungrab_pointer();
  on_capture_broken();
  return true;
}

void WindowModel::on_capture_broken() {
  if (capture_ == kNoWindow) return;
  Event e;
  e.type = EventType::CaptureLost;
  e.window = capture_;
  capture_ = kNoWindow;
  queue(e);
}

// A window that goes or hides leaves the pointer's records; a capture it
// held is lost.
void WindowModel::forget_pointer_window(WindowId w) {
  if (capture_ == w) {
    backend_->ungrab_pointer();
    capture_ = kNoWindow;  // no event: the window is going away or hidden
  }
  if (implicit_ == w) implicit_ = kNoWindow;
  if (hover_ == w) hover_ = kNoWindow;
  std::erase_if(contacts_, [&](const Contact& c) { return c.window == w; });
  if (composing_ == w) composing_ = kNoWindow, preedit_.clear();
}

bool WindowModel::confine_pointer(const Rect* screen) {
  if (screen && screen->empty()) return false;
  if (screen)
    confine_ = *screen;
  else
    confine_.reset();
  backend_->confine(screen);
  if (screen && backend_->in_memory()) {
    const Point p = clamp_pointer(pointer_);
    if (!(p == pointer_)) on_pointer_move(kNoWindow, p);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The backend's defaults: the model's own pointer.

void DisplayBackend::warp(Point screen) { model_->on_pointer_move(kNoWindow, model_->clamp_pointer(screen)); }
Point DisplayBackend::pointer_position() const { return model_->pointer(); }
uint32_t DisplayBackend::pointer_buttons() const { return model_->buttons(); }

}  // namespace qe::platform
