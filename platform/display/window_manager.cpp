// The manager's part of the window model: show states, stacking bands,
// activation and focus, frames and limits, and the pointer-following loop of
// interactive moves and resizes. The memory display has no other manager;
// on X11 without a window manager these decisions are carried out as made.
#include <algorithm>
#include <map>

#include "platform/display/window_model.h"
#include "platform/display/window_record.h"

namespace qe::platform {

bool WindowModel::mapped(const Window& win) const {
  return win.shown && !win.minimized && win.kind != WindowKind::Hidden;
}

bool WindowModel::activatable(const Window& win) const {
  return win.kind != WindowKind::Popup && win.kind != WindowKind::Hidden && !win.style.no_activate &&
         win.enabled;
}

// Bands bottom to top: bottom, normal, topmost, popups. An owned window sits
// in its owner's band at least.
int WindowModel::layer(const Window& win, int depth) const {
  int l = win.kind == WindowKind::Popup ? 3 : win.style.topmost ? 2 : win.style.bottom ? 0 : 1;
  if (const Window* owner = find(win.style.owner); owner && depth < 32)
    l = std::max(l, layer(*owner, depth + 1));
  return l;
}

size_t WindowModel::index_of(WindowId w) const {
  for (size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i]->id == w) return i;
  return windows_.size();
}

// Bands first, then every owned window above its owner.
void WindowModel::normalise_order() {
  // Layers are worked out first: the sort moves windows out of the list.
  std::map<WindowId, int> layers;
  for (const auto& p : windows_) layers[p->id] = layer(*p);
  std::stable_sort(windows_.begin(), windows_.end(),
                   [&](const auto& a, const auto& b) { return layers[a->id] < layers[b->id]; });
  for (size_t pass = 0; pass <= windows_.size(); ++pass) {
    bool moved = false;
    for (size_t i = 0; i < windows_.size() && !moved; ++i) {
      const size_t j = index_of(windows_[i]->style.owner);
      if (j >= windows_.size() || j < i || layer(*windows_[i]) != layer(*windows_[j])) continue;
      auto owned = std::move(windows_[i]);
      windows_.erase(windows_.begin() + ptrdiff_t(i));
      windows_.insert(windows_.begin() + ptrdiff_t(j), std::move(owned));  // owner now at j - 1
      moved = true;
    }
    if (!moved) break;
  }
}

void WindowModel::apply_order(WindowId moved) { backend_->restack(ids(), moved); }

// To the top of its band, with the windows it owns above it.
void WindowModel::raise(Window& win) {
  const WindowId id = win.id;
  change_layout([&] {
    std::vector<std::unique_ptr<Window>> group;
    std::vector<WindowId> members{id};
    for (size_t k = 0; k < members.size(); ++k)
      for (const auto& p : windows_)
        if (p->style.owner == members[k] && std::find(members.begin(), members.end(), p->id) == members.end())
          members.push_back(p->id);
    for (auto it = windows_.begin(); it != windows_.end();) {
      if (std::find(members.begin(), members.end(), (*it)->id) != members.end()) {
        group.push_back(std::move(*it));
        it = windows_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& g : group) windows_.push_back(std::move(g));
    normalise_order();
  });
  apply_order(id);
}

bool WindowModel::restack(WindowId w, Restack how, WindowId sibling) {
  Window* win = find(w);
  if (!win) return false;
  if (how == Restack::AboveSibling && (sibling == w || !find(sibling))) return false;
  switch (how) {
    case Restack::Top: raise(*win); return true;
    case Restack::TopmostOn:
      win->style.topmost = true, win->style.bottom = false;
      break;
    case Restack::TopmostOff: win->style.topmost = false; break;
    case Restack::BottomBand:
      win->style.bottom = true, win->style.topmost = false;
      break;
    default: break;
  }
  if (how == Restack::TopmostOn || how == Restack::TopmostOff) {
    backend_->set_wm_state(w, win->style, win->maximized);
    raise(*win);
    return true;
  }
  if (how == Restack::BottomBand) backend_->set_wm_state(w, win->style, win->maximized);
  change_layout([&] {
    const size_t i = index_of(w);
    auto moving = std::move(windows_[i]);
    windows_.erase(windows_.begin() + ptrdiff_t(i));
    const size_t at = how == Restack::AboveSibling ? index_of(sibling) + 1 : 0;
    windows_.insert(windows_.begin() + ptrdiff_t(at), std::move(moving));
    normalise_order();
  });
  apply_order(w);
  return true;
}

// ---------------------------------------------------------------------------
// Activation and focus.

bool WindowModel::activate(WindowId w, bool by_user) {
  Window* win = find(w);
  if (!win || !activatable(*win) || !win->shown) return false;
  if (win->minimized) set_min_max(*win, false, win->maximized);  // OpenIcon
  raise(*win);
  const WindowId old_active = active_, old_focus = focus_;
  if (old_active != w) {
    active_ = w;
    Event lost;
    lost.type = EventType::Activate;
    lost.window = old_active;
    lost.other = w;
    lost.by_user = by_user;
    if (find(old_active)) queue(lost);
    Event gained = lost;
    gained.window = w;
    gained.other = old_active;
    gained.gained = true;
    queue(gained);
  }
  backend_->focus(w);
  if (old_focus != w) {
    focus_ = w;
    Event lost;
    lost.type = EventType::Focus;
    lost.window = old_focus;
    lost.other = w;
    if (find(old_focus)) queue(lost);
    Event gained = lost;
    gained.window = w;
    gained.other = old_focus;
    gained.gained = true;
    queue(gained);
  }
  return true;
}

bool WindowModel::set_focus(WindowId w) {
  Window* win = find(w);
  if (!win || !mapped(*win) || !win->enabled) return false;
  if (activatable(*win) && active_ != w) return activate(w);
  if (focus_ == w) return true;
  const WindowId old = focus_;
  focus_ = w;
  backend_->focus(w);
  Event lost;
  lost.type = EventType::Focus;
  lost.window = old;
  lost.other = w;
  if (find(old)) queue(lost);
  Event gained = lost;
  gained.window = w;
  gained.other = old;
  gained.gained = true;
  queue(gained);
  return true;
}

// The active window hides, goes or is minimized: the topmost window that can
// take activation takes it; without one nothing is active.
void WindowModel::activate_next(WindowId leaving) {
  for (size_t i = windows_.size(); i-- > 0;) {
    const Window& c = *windows_[i];
    if (c.id != leaving && mapped(c) && activatable(c)) {
      activate(c.id);
      return;
    }
  }
  const WindowId old = active_;
  active_ = kNoWindow;
  Event e;
  e.type = EventType::Activate;
  e.window = old;
  if (old != kNoWindow) queue(e);
  if (focus_ != kNoWindow) {
    e.type = EventType::Focus;
    e.window = focus_;
    focus_ = kNoWindow;
    queue(e);
  }
}

void WindowModel::on_focus_in(WindowId w) {
  if (focus_ != w) activate(w);
}

void WindowModel::on_focus_out_to_foreign(WindowId w) {
  if (focus_ != w) return;
  focus_ = kNoWindow;
  Event e;
  e.type = EventType::Focus;
  e.window = w;
  queue(e);
  if (active_ == w) {
    active_ = kNoWindow;
    e.type = EventType::Activate;
    queue(e);
  }
  // The user works elsewhere now: a capture held on would hold the pointer.
  release_capture();
}

// ---------------------------------------------------------------------------
// Show states.

void WindowModel::queue_state(const Window& win) {
  Event e;
  e.type = EventType::StateChanged;
  e.window = win.id;
  e.minimized = win.minimized;
  e.maximized = win.maximized;
  queue(e);
}

// The monitor's work area under the window's centre, less the frame, within
// the size limits.
Rect WindowModel::maximized_rect(const Window& win) const {
  const ScreenInfo s = backend_->screen();
  const Point c{int32_t((int64_t(win.normal.left) + win.normal.right) / 2),
                int32_t((int64_t(win.normal.top) + win.normal.bottom) / 2)};
  Rect work = s.monitors.empty() ? Rect::from_size(s.size) : s.monitors[0].work;
  for (const Monitor& m : s.monitors)
    if (m.area.contains(c)) work = m.work;
  const FrameExtents f = *frame_extents(win.id);  // with the menu bar's strip
  Rect r{work.left + f.left, work.top + f.top, work.right - f.right, work.bottom - f.bottom};
  r.right = r.left + int32_t(std::clamp<int64_t>(r.width(), win.min_size.w, win.max_size.w));
  r.bottom = r.top + int32_t(std::clamp<int64_t>(r.height(), win.min_size.h, win.max_size.h));
  return clamp_client(r);
}

// Moves a window the model decided to move; `report` queues a Configure.
void WindowModel::move_to(Window& win, const Rect& r, bool by_user, bool report) {
  const Rect old = win.client;
  if (r == old) return;
  change_layout([&] { win.client = r; });
  if (!win.maximized) win.normal = r;
  backend_->configure(win.id, old, r);
  menus_->window_configured(win.id);
  if (!report) return;
  Event e;
  e.type = EventType::Configure;
  e.window = win.id;
  e.rect = r;
  e.by_user = by_user;
  queue(e);
}

void WindowModel::set_min_max(Window& win, bool minimized, bool maximized) {
  if (minimized == win.minimized && maximized == win.maximized) return;
  if (maximized != win.maximized) {
    const Rect target = maximized ? maximized_rect(win) : win.normal;
    win.maximized = maximized;
    if (resize_store(win, target)) move_to(win, target, false, true);
    backend_->set_wm_state(win.id, win.style, maximized);
  }
  if (minimized != win.minimized) {
    change_layout([&] { win.minimized = minimized; });
    if (win.shown) backend_->set_minimized(win.id, minimized, win.client);
  }
  queue_state(win);
}

bool WindowModel::show(WindowId w, ShowCommand cmd) {
  Window* win = find(w);
  if (!win) return false;
  if (cmd == ShowCommand::Hide) {
    if (!win->shown) return true;
    const bool was_mapped = mapped(*win);
    change_layout([&] { win->shown = false; });
    if (was_mapped) backend_->map(w, false, win->client);
    if (capture_ == w) release_capture();  // a hidden window's capture breaks
    forget_pointer_window(w);
    if (active_ == w) activate_next(w);
    if (focus_ == w) focus_ = kNoWindow;
    return true;
  }
  if (win->kind == WindowKind::Hidden) return true;
  if (!win->shown) {
    if (cmd == ShowCommand::Minimize) win->minimized = true, queue_state(*win);
    change_layout([&] { win->shown = true; });
    if (mapped(*win)) backend_->map(w, true, win->client);
    else backend_->set_minimized(w, true, win->client);
  }
  switch (cmd) {
    case ShowCommand::Minimize:
      set_min_max(*win, true, win->maximized);
      if (capture_ == w) release_capture();
      forget_pointer_window(w);
      if (active_ == w) activate_next(w);
      return true;
    case ShowCommand::Maximize: set_min_max(*win, false, true); break;
    case ShowCommand::Restore:
      set_min_max(*win, false, win->minimized ? win->maximized : false);
      break;
    default: break;
  }
  if (cmd != ShowCommand::ShowNoActivate && activatable(*win)) activate(w);
  return true;
}

// ---------------------------------------------------------------------------
// Frames, limits and what the manager is told.

bool WindowModel::set_decoration(WindowId w, const Decoration& d) {
  Window* win = find(w);
  if (!win) return false;
  win->style.decoration = d;
  backend_->set_decoration(w, d);
  return true;
}

bool WindowModel::set_size_limits(WindowId w, Size min, Size max) {
  Window* win = find(w);
  if (!win) return false;
  max = {std::clamp(max.w, 1, kMaxSide), std::clamp(max.h, 1, kMaxSide)};
  min = {std::clamp(min.w, 1, max.w), std::clamp(min.h, 1, max.h)};
  win->min_size = min, win->max_size = max;
  backend_->set_size_limits(w, win->client, min, max);
  return true;
}

bool WindowModel::set_enabled(WindowId w, bool enabled) {
  Window* win = find(w);
  if (!win) return false;
  win->enabled = enabled;
  backend_->set_enabled(w, enabled);
  if (!enabled && drag_ && drag_->window == w) end_drag();
  return true;
}

bool WindowModel::set_no_activate(WindowId w, bool no_activate) {
  Window* win = find(w);
  if (!win) return false;
  win->style.no_activate = no_activate;
  backend_->set_enabled(w, win->enabled && !no_activate);
  return true;
}

bool WindowModel::set_opacity(WindowId w, uint8_t alpha) {
  Window* win = find(w);
  if (!win) return false;
  win->opacity = alpha;
  backend_->set_opacity(w, alpha);
  return true;
}

bool WindowModel::set_shape(WindowId w, const Region* shape) {
  Window* win = find(w);
  if (!win) return false;
  change_layout([&] {
    if (shape) win->shape = *shape;
    else win->shape.reset();
  });
  backend_->set_shape(w, shape);
  return true;
}

std::optional<FrameExtents> WindowModel::frame_extents(WindowId w) const {
  if (!find(w)) return std::nullopt;
  FrameExtents f = backend_->frame_extents(w);
  f.top += strip_height(w);
  return f;
}

std::optional<WindowState> WindowModel::state(WindowId w) const {
  const Window* win = find(w);
  if (!win) return std::nullopt;
  WindowState s;
  s.visible = win->shown;
  s.minimized = win->minimized;
  s.maximized = win->maximized;
  s.active = active_ == w;
  s.focused = focus_ == w;
  s.enabled = win->enabled;
  s.client = win->client;
  s.normal = win->normal;
  const FrameExtents f = *frame_extents(w);
  s.outer = {win->client.left - f.left, win->client.top - f.top, win->client.right + f.right,
             win->client.bottom + f.bottom};
  return s;
}

// Whether the pointer at screen point p is over the window: shapes and the
// transparent pixels of layered windows are looked through.
bool WindowModel::hit(const Window& win, Point p) const {
  if (!mapped(win) || !win.enabled) return false;
  if (over_strip(win, p)) return true;
  if (!win.client.contains(p)) return false;
  const Point local{p.x - win.client.left, p.y - win.client.top};
  if (win.shape && !win.shape->contains(local)) return false;
  return !win.layered || win.layered->contains(local);
}

WindowHit WindowModel::window_at(Point p) const {
  if (!Rect::from_size(backend_->screen().size).contains(p)) return {};
  auto hits = [&](const Window& win) { return hit(win, p); };
  std::vector<std::pair<uint32_t, Rect>> stack;
  if (backend_->screen_stack(&stack)) {
    for (const auto& [id, area] : stack) {
      if (const Window* win = find(id)) {
        if (hits(*win)) return {HitKind::Own, id};
      } else if (area.contains(p)) {
        return {HitKind::Foreign, id};
      }
    }
  } else {
    for (size_t i = windows_.size(); i-- > 0;)
      if (hits(*windows_[i])) return {HitKind::Own, windows_[i]->id};
  }
  return {HitKind::Desktop, 0};
}

// ---------------------------------------------------------------------------
// Interactive move and resize.

bool WindowModel::begin_drag(WindowId w, bool resize, Edge edge) {
  Window* win = find(w);
  if (!win || !mapped(*win) || !win->enabled || drag_) return false;
  Point start;
  if (!backend_->begin_pointer_follow(w, &start)) return false;
  drag_ = Drag{w, resize, edge, start, win->client};
  Event e;
  e.type = EventType::SizeMove;
  e.window = w;
  e.gained = true;
  queue(e);
  return true;
}

namespace {

// The dragged edges follow the pointer; the others stay, and the size keeps
// within the limits.
Rect resized(const Rect& r0, Edge edge, int32_t dx, int32_t dy, Size min, Size max) {
  Rect r = r0;
  const bool left = edge == Edge::Left || edge == Edge::TopLeft || edge == Edge::BottomLeft;
  const bool right = edge == Edge::Right || edge == Edge::TopRight || edge == Edge::BottomRight;
  const bool top = edge == Edge::Top || edge == Edge::TopLeft || edge == Edge::TopRight;
  const bool bottom = edge == Edge::Bottom || edge == Edge::BottomLeft || edge == Edge::BottomRight;
  auto fit = [](int64_t v, int32_t lo, int32_t hi) { return int32_t(std::clamp<int64_t>(v, lo, hi)); };
  if (left) r.left = r.right - fit(r0.width() - dx, min.w, max.w);
  if (right) r.right = r.left + fit(r0.width() + dx, min.w, max.w);
  if (top) r.top = r.bottom - fit(r0.height() - dy, min.h, max.h);
  if (bottom) r.bottom = r.top + fit(r0.height() + dy, min.h, max.h);
  return r;
}

}  // namespace

void WindowModel::drag_motion(Point p) {
  if (!drag_) return;
  Window* win = find(drag_->window);
  if (!win) return;
  const int32_t dx = p.x - drag_->start.x, dy = p.y - drag_->start.y;
  const Rect r = clamp_client(drag_->resize ? resized(drag_->start_client, drag_->edge, dx, dy, win->min_size,
                                                      win->max_size)
                                            : drag_->start_client.translated(dx, dy));
  if (r == win->client || !resize_store(*win, r)) return;
  if (win->maximized) {
    win->maximized = false;
    queue_state(*win);
  }
  move_to(*win, r, true, true);
}

void WindowModel::end_drag() {
  if (!drag_) return;
  const WindowId w = drag_->window;
  drag_.reset();
  backend_->end_pointer_follow();
  Event e;
  e.type = EventType::SizeMove;
  e.window = w;
  queue(e);
}

// ---------------------------------------------------------------------------
// Painting.

bool WindowModel::take_update(WindowId w, Region* area) {
  Window* win = find(w);
  if (!win) return false;
  *area = win->update;
  win->update.clear();
  win->paint_due = false;
  update_pending();
  return true;
}

bool WindowModel::update_now(WindowId w, EventSink& sink) {
  Window* win = find(w);
  if (!win || win->update.empty()) return false;
  win->paint_due = false;
  update_pending();
  Event e;
  e.type = EventType::Paint;
  e.window = w;
  e.rect = win->update.bounds();
  sink.on_event(e);
  return true;
}

bool WindowModel::set_redraw_on_resize(WindowId w, bool on) {
  Window* win = find(w);
  if (!win) return false;
  win->redraw_on_resize = on;
  return true;
}

}  // namespace qe::platform
