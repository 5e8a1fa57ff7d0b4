// The shared window model: layout, exposure, update regions, events.
#include "platform/display/window_model.h"

#include "platform/display/window_record.h"

#include <algorithm>
#include <cstring>

namespace qe::platform {

Rect clamp_client(const Rect& r) {
  const int32_t x = std::clamp(r.left, -kMaxSide, kMaxSide);
  const int32_t y = std::clamp(r.top, -kMaxSide, kMaxSide);
  const int32_t w = int32_t(std::clamp<int64_t>(r.width(), 1, kMaxSide));
  const int32_t h = int32_t(std::clamp<int64_t>(r.height(), 1, kMaxSide));
  return Rect::from_xywh(x, y, w, h);
}

WindowModel::WindowModel(std::unique_ptr<DisplayBackend> backend) : backend_(std::move(backend)) {
  backend_->attach(this);
  palette_display_ = backend_->screen().palette;
  menus_ = std::make_unique<MenuHost>(*this);
}

WindowModel::~WindowModel() {
  // Real windows go before the backend that owns their connection.
  while (!windows_.empty()) destroy(windows_.back()->id);
}

WindowModel::Window* WindowModel::find(WindowId w) {
  if (w == kNoWindow) return nullptr;
  for (auto& p : windows_)
    if (p->id == w) return p.get();
  return nullptr;
}

const WindowModel::Window* WindowModel::find(WindowId w) const {
  return const_cast<WindowModel*>(this)->find(w);
}

std::vector<Region> WindowModel::visible_regions() const {
  std::vector<Region> out(windows_.size());
  Region covered;
  for (size_t i = windows_.size(); i-- > 0;) {
    const Window& win = *windows_[i];
    if (!mapped(win)) continue;
    Region area(win.client);
    if (win.shape) {
      area = *win.shape;
      area.translate(win.client.left, win.client.top);
      area.intersect(win.client);
    }
    out[i] = area;
    out[i].subtract(covered);
    out[i].translate(-win.client.left, -win.client.top);
    // What lies beneath a per-pixel alpha window shows through it.
    if (!win.alpha_mode) covered.unite(area);
  }
  return out;
}

void WindowModel::change_layout(const std::function<void()>& change) {
  std::vector<std::pair<WindowId, Region>> before;
  const std::vector<Region> vis = visible_regions();
  for (size_t i = 0; i < windows_.size(); ++i) before.emplace_back(windows_[i]->id, vis[i]);
  change();
  const std::vector<Region> after = visible_regions();
  for (size_t i = 0; i < windows_.size(); ++i) {
    Region gained = after[i];
    for (const auto& [id, region] : before)
      if (id == windows_[i]->id) gained.subtract(region);
    if (!gained.empty()) add_update(*windows_[i], gained);
  }
}

void WindowModel::add_update(Window& win, const Region& area) {
  Region r = area;
  r.intersect(win.store->bounds());
  if (r.empty()) return;
  win.update.unite(r);
  win.paint_due = true;
  update_pending();
}

namespace {

// A store of the new size holding what the old one had where both overlap.
std::unique_ptr<Surface> resized_store(const Surface& old, Size size) {
  auto s = Surface::create(old.format(), size);
  if (!s) return nullptr;
  if (old.format() == PixelFormat::Index8) s->set_palette(old.palette());
  const int32_t w = std::min(old.width(), size.w), h = std::min(old.height(), size.h);
  const size_t bytes = size_t(w) * size_t(bits_per_pixel(old.format()) / 8);
  for (int32_t y = 0; y < h; ++y) std::memcpy(s->row(y), old.row(y), bytes);
  return s;
}

}  // namespace

// A store of the new size when the size changes; the update region is cut to
// it, and a redraw_on_resize window becomes wholly invalid.
bool WindowModel::resize_store(Window& win, const Rect& r) {
  if (r.width() == win.client.width() && r.height() == win.client.height()) return true;
  auto store = resized_store(*win.store, {int32_t(r.width()), int32_t(r.height())});
  if (!store) return false;
  win.store = std::move(store);
  *win.canvas = Canvas(*win.store);
  win.update.intersect(win.store->bounds());
  if (win.redraw_on_resize) add_update(win, Region(win.store->bounds()));
  return true;
}

WindowId WindowModel::create(const Rect& client, WindowKind kind, std::u16string_view title,
                             const WindowStyle& style) {
  if (session_ended_) return kNoWindow;
  auto win = std::make_unique<Window>();
  win->kind = kind;
  win->style = style;
  if (!find(style.owner)) win->style.owner = kNoWindow;
  if (win->style.topmost) win->style.bottom = false;
  win->client = clamp_client(client);
  win->normal = win->client;
  win->store = Surface::create(backend_->store_format(), {int32_t(win->client.width()),
                                                         int32_t(win->client.height())});
  if (!win->store) return kNoWindow;
  if (palette_display_) win->store->set_palette(palette_.store_table());
  win->canvas = std::make_unique<Canvas>(*win->store);
  win->id = backend_->create(win->client, kind, win->style);
  if (win->id == kNoWindow) return kNoWindow;
  win->title = title;
  if (!title.empty()) backend_->set_title(win->id, title);
  const WindowId id = win->id;
  windows_.push_back(std::move(win));
  // Hidden windows stay out of sight; the order still places the new one.
  normalise_order();
  apply_order(id);
  return id;
}

bool WindowModel::destroy(WindowId w) {
  Window* win = find(w);
  if (!win) return false;
  menus_->window_destroyed(w);
  // Owned windows go with their owner, as DestroyWindow takes them.
  for (bool again = true; again;) {
    again = false;
    for (const auto& p : windows_)
      if (p->style.owner == w) {
        const WindowId owned = p->id;
        destroy(owned);
        Event e;
        e.type = EventType::Destroyed;
        e.window = owned;
        queue(e);
        again = true;
        break;
      }
  }
  if (drag_ && drag_->window == w) {
    drag_.reset();
    backend_->end_pointer_follow();
  }
  forget_pointer_window(w);
  win = find(w);
  const Rect client = win->client;
  const bool was_visible = mapped(*win);
  // A window going away hears nothing more; another one takes over.
  const bool was_active = active_ == w;
  if (was_active) active_ = kNoWindow;
  if (focus_ == w) focus_ = kNoWindow;
  if (was_active) activate_next(w);
  change_layout([&] {
    std::erase_if(windows_, [&](const auto& p) { return p->id == w; });
  });
  backend_->destroy(w, client, was_visible);
  update_pending();
  return true;
}

bool WindowModel::set_geometry(WindowId w, const Rect& client) {
  Window* win = find(w);
  if (!win) return false;
  const Rect r = clamp_client(client);
  if (r == win->client) return true;
  if (!resize_store(*win, r)) return false;
  move_to(*win, r, false, false);
  return true;
}

bool WindowModel::set_title(WindowId w, std::u16string_view title) {
  Window* win = find(w);
  if (!win) return false;
  win->title = title;
  backend_->set_title(w, title);
  return true;
}

std::optional<std::u16string> WindowModel::title(WindowId w) const {
  const Window* win = find(w);
  if (!win) return std::nullopt;
  return win->title;
}

bool WindowModel::set_icon(WindowId w, const Surface* icon) {
  Window* win = find(w);
  if (!win) return false;
  win->icon_size = icon ? std::optional<Size>(icon->size()) : std::nullopt;
  backend_->set_icon(w, icon);
  return true;
}

std::optional<Size> WindowModel::icon_size(WindowId w) const {
  const Window* win = find(w);
  if (!win) return std::nullopt;
  return win->icon_size;
}

bool WindowModel::set_class_name(WindowId w, std::string_view name) {
  Window* win = find(w);
  if (!win) return false;
  win->class_name = name;
  backend_->set_class_name(w, name);
  return true;
}

std::optional<std::string> WindowModel::class_name(WindowId w) const {
  const Window* win = find(w);
  return win ? std::optional<std::string>(win->class_name) : std::nullopt;
}

bool WindowModel::set_word(WindowId w, int32_t value) {
  Window* win = find(w);
  if (!win) return false;
  win->word = value;
  return true;
}

std::optional<int32_t> WindowModel::word(WindowId w) const {
  const Window* win = find(w);
  return win ? std::optional<int32_t>(win->word) : std::nullopt;
}

std::optional<Rect> WindowModel::client_rect(WindowId w) const {
  const Window* win = find(w);
  return win ? std::optional<Rect>(win->client) : std::nullopt;
}

bool WindowModel::visible(WindowId w) const {
  const Window* win = find(w);
  return win && win->shown;
}

std::vector<WindowId> WindowModel::ids() const {
  std::vector<WindowId> out;
  for (const auto& p : windows_) out.push_back(p->id);
  return out;
}

Canvas* WindowModel::canvas(WindowId w) {
  Window* win = find(w);
  return win ? win->canvas.get() : nullptr;
}

bool WindowModel::invalidate(WindowId w, const Rect* client) {
  Window* win = find(w);
  if (!win) return false;
  add_update(*win, Region(client ? *client : win->store->bounds()));
  return true;
}

bool WindowModel::validate(WindowId w, const Rect* client) {
  Window* win = find(w);
  if (!win) return false;
  if (client)
    win->update.subtract(*client);
  else
    win->update.clear();
  if (win->update.empty()) win->paint_due = false;
  update_pending();
  return true;
}

std::optional<Rect> WindowModel::update_rect(WindowId w) const {
  const Window* win = find(w);
  return win ? std::optional<Rect>(win->update.bounds()) : std::nullopt;
}

int32_t WindowModel::strip_height(WindowId w) const { return menus_ ? menus_->strip_height(w) : 0; }

// The bar's strip: as wide as the client area, right above it.
std::optional<Rect> WindowModel::strip_rect(WindowId w) const {
  const Window* win = find(w);
  const int32_t h = strip_height(w);
  if (!win || h == 0) return std::nullopt;
  return Rect{win->client.left, win->client.top - h, win->client.right, win->client.top};
}

void WindowModel::on_strip_exposed(WindowId w) {
  if (const auto r = strip_rect(w))
    if (const Surface* strip = menus_->strip_store(w)) backend_->present_strip(w, *r, strip, Region(strip->bounds()));
}

bool WindowModel::over_strip(const Window& win, Point p) const {
  const auto r = strip_rect(win.id);
  return r && r->contains(p);
}

std::vector<WindowModel::View> WindowModel::visible_views() const {
  std::vector<View> out;
  for (const auto& p : windows_)
    if (mapped(*p)) {
      if (p->alpha_mode && !p->alpha_shown) continue;
      out.push_back({p->client, p->store.get(), p->shape ? &*p->shape : nullptr, p->opacity,
                     layered_pixels(p->id)});
      if (const Surface* strip = menus_->strip_store(p->id))
        out.push_back({*strip_rect(p->id), strip, nullptr, p->opacity});
    }
  return out;
}

void WindowModel::flush() {
  bool any = false;
  for (auto& p : windows_) {
    if (p->store->damage().empty()) continue;
    Region damage = p->store->take_damage();
    if (!mapped(*p) || session_ended_) continue;
    damage.intersect(p->store->bounds());
    backend_->present(p->id, p->client, *p->store, damage);
    any = true;
  }
  for (auto& p : windows_) {
    const Surface* strip = menus_->strip_store(p->id);
    if (!strip || strip->damage().empty()) continue;
    Region damage = const_cast<Surface*>(strip)->take_damage();
    if (!mapped(*p) || session_ended_) continue;
    backend_->present_strip(p->id, *strip_rect(p->id), strip, damage);
    any = true;
  }
  if (any) backend_->presented();
}

// ---------------------------------------------------------------------------
// Events.

void WindowModel::queue(const Event& e) {
  events_.push_back(e);
  update_pending();
}

void WindowModel::update_pending() {
  bool pending = !events_.empty();
  for (const auto& p : windows_) pending = pending || p->paint_due;
  backend_->set_pending(pending);
}

bool WindowModel::events_pending() const {
  if (!events_.empty()) return true;
  for (const auto& p : windows_)
    if (p->paint_due) return true;
  return false;
}

void WindowModel::poll_backend() {
  if (!session_ended_) backend_->poll_input();
}

int WindowModel::deliver_events(EventSink& sink) {
  poll_backend();
  int n = 0;
  while (!events_.empty()) {
    const Event e = events_.front();
    events_.pop_front();
    update_pending();
    sink.on_event(e);
    ++n;
  }
  return n;
}

int WindowModel::deliver_paints(EventSink& sink) {
  std::vector<WindowId> due;
  for (const auto& p : windows_)
    if (p->paint_due) due.push_back(p->id);
  int n = 0;
  for (WindowId id : due) {
    Window* win = find(id);  // the sink may have destroyed it meanwhile
    if (!win || !win->paint_due) continue;
    win->paint_due = false;
    update_pending();
    if (win->update.empty()) continue;
    Event e;
    e.type = EventType::Paint;
    e.window = id;
    e.rect = win->update.bounds();
    sink.on_event(e);
    ++n;
  }
  return n;
}

void WindowModel::on_expose(WindowId w, const Rect& area) {
  Window* win = find(w);
  if (!win || !mapped(*win)) return;
  Region r(area);
  r.intersect(win->store->bounds());
  if (r.empty()) return;
  backend_->present(w, win->client, *win->store, r);
  backend_->presented();
}

void WindowModel::on_configure(WindowId w, const Rect& client) {
  Window* win = find(w);
  if (!win) return;
  const Rect r = clamp_client(client);
  if (r == win->client || !resize_store(*win, r)) return;
  change_layout([&] { win->client = r; });
  if (!win->maximized) win->normal = r;
  Event e;
  e.type = EventType::Configure;
  e.window = w;
  e.rect = r;
  queue(e);
}

void WindowModel::on_close_request(WindowId w) {
  if (!find(w)) return;
  Event e;
  e.type = EventType::CloseRequest;
  e.window = w;
  queue(e);
}

void WindowModel::on_session_end() {
  if (session_ended_) return;
  session_ended_ = true;
  menus_->session_ended();
  Event e;
  e.type = EventType::SessionEnd;
  queue(e);
}

void WindowModel::on_screen_changed() {
  Event e;
  e.type = EventType::ScreenChanged;
  queue(e);
}

// ---------------------------------------------------------------------------
// Palettes.

PaletteId WindowModel::create_palette(std::span<const PaletteEntry> entries) {
  return palette_.create(entries);
}

bool WindowModel::destroy_palette(PaletteId p) {
  if (!palette_.destroy(p)) return false;
  for (auto& w : windows_)
    if (w->palette == p) w->palette = 0;
  return true;
}

bool WindowModel::select_palette(WindowId w, PaletteId p) {
  Window* win = find(w);
  if (!win || (p != 0 && !palette_.exists(p))) return false;
  win->palette = p;
  return true;
}

int WindowModel::realize_palette(WindowId w) {
  Window* win = find(w);
  if (!win || win->palette == 0) return -1;
  if (!palette_display_) return 0;
  bool changed = false;
  const int mapped = palette_.realize(win->palette, &changed);
  if (changed) palette_changed(w);
  return mapped;
}

bool WindowModel::animate_palette(PaletteId p, uint32_t first, std::span<const PaletteEntry> entries) {
  bool changed = false;
  if (!palette_.animate(p, first, entries, &changed)) return false;
  if (changed && palette_display_) {
    WindowId cause = kNoWindow;
    for (const auto& w : windows_)
      if (w->palette == p) cause = w->id;
    palette_changed(cause);
  }
  return true;
}

bool WindowModel::set_system_palette_use(PaletteUse use) {
  if (!palette_display_) return false;
  if (palette_.set_use(use)) palette_changed(kNoWindow);
  return true;
}

void WindowModel::palette_changed(WindowId cause) {
  const auto table = palette_.store_table();
  for (auto& w : windows_) w->store->set_palette(table);
  backend_->palette_changed();
  Event e;
  e.type = EventType::PaletteChanged;
  e.window = cause;
  queue(e);
}

Color WindowModel::palette_color(WindowId w, uint32_t entry) const {
  const Window* win = find(w);
  const PaletteId p = win ? win->palette : 0;
  if (palette_display_) return Color::from_index(palette_.slot_for(p, entry));
  return Color(palette_.entry_color(p, entry));
}

Rgb WindowModel::nearest_color(Rgb c) const {
  if (!palette_display_) return Rgb{c.r, c.g, c.b, 255};
  return palette_.colors()[palette_.nearest_slot(c)];
}

}  // namespace qe::platform
