// The Display: the window model behind a small interface, and the choice of
// backend.
#include "platform/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/display/screen_shapes.h"
#include "platform/display/window_model.h"

namespace qe::platform {

Display::Display(std::unique_ptr<DisplayBackend> backend)
    : model_(std::make_unique<WindowModel>(std::move(backend))),
      cursors_(std::make_unique<Cursors>(model_->backend())) {}
Display::~Display() = default;

const std::string& Display::name() const { return model_->backend().name(); }
bool Display::in_memory() const { return model_->backend().in_memory(); }
ScreenInfo Display::screen() const { return model_->backend().screen(); }
uint16_t Display::keyboard_language() const { return model_->backend().keyboard_language(); }
int Display::fd() const { return model_->backend().fd(); }

WindowId Display::create_window(const Rect& client, WindowKind kind, std::u16string_view title) {
  return model_->create(client, kind, title, WindowStyle{});
}
WindowId Display::create_window(const Rect& client, WindowKind kind, std::u16string_view title,
                                const WindowStyle& style) {
  return model_->create(client, kind, title, style);
}
bool Display::destroy_window(WindowId w) { return model_->destroy(w); }
bool Display::show(WindowId w, ShowCommand cmd) { return model_->show(w, cmd); }
bool Display::set_geometry(WindowId w, const Rect& client) { return model_->set_geometry(w, client); }
bool Display::set_title(WindowId w, std::u16string_view title) { return model_->set_title(w, title); }
std::optional<std::u16string> Display::title(WindowId w) const { return model_->title(w); }
bool Display::set_icon(WindowId w, const Surface* icon) { return model_->set_icon(w, icon); }
std::optional<Size> Display::icon_size(WindowId w) const { return model_->icon_size(w); }
bool Display::set_class_name(WindowId w, std::string_view name) { return model_->set_class_name(w, name); }
std::optional<std::string> Display::class_name(WindowId w) const { return model_->class_name(w); }
bool Display::set_word(WindowId w, int32_t value) { return model_->set_word(w, value); }
std::optional<int32_t> Display::word(WindowId w) const { return model_->word(w); }
std::optional<Rect> Display::client_rect(WindowId w) const { return model_->client_rect(w); }
bool Display::visible(WindowId w) const { return model_->visible(w); }
std::vector<WindowId> Display::windows() const { return model_->ids(); }
Canvas* Display::client_canvas(WindowId w) { return model_->canvas(w); }

bool Display::set_decoration(WindowId w, const Decoration& d) { return model_->set_decoration(w, d); }
bool Display::set_size_limits(WindowId w, Size min, Size max) { return model_->set_size_limits(w, min, max); }
bool Display::set_enabled(WindowId w, bool enabled) { return model_->set_enabled(w, enabled); }
bool Display::set_no_activate(WindowId w, bool on) { return model_->set_no_activate(w, on); }
bool Display::set_opacity(WindowId w, uint8_t alpha) { return model_->set_opacity(w, alpha); }
bool Display::set_shape(WindowId w, const Region* shape) { return model_->set_shape(w, shape); }
bool Display::set_layered(WindowId w) { return model_->set_layered(w); }
bool Display::layered(WindowId w) const { return model_->layered(w); }
bool Display::update_layered(WindowId w, const Surface& content, const Rect* dirty, const Point* position) {
  return model_->update_layered(w, content, dirty, position);
}
std::optional<FrameExtents> Display::frame_extents(WindowId w) const { return model_->frame_extents(w); }
std::optional<WindowState> Display::state(WindowId w) const { return model_->state(w); }
bool Display::restack(WindowId w, Restack how, WindowId sibling) { return model_->restack(w, how, sibling); }
std::vector<WindowId> Display::stacking_order() const { return model_->ids(); }
WindowHit Display::window_at(Point screen) const { return model_->window_at(screen); }
bool Display::activate(WindowId w) { return model_->activate(w); }
bool Display::set_focus(WindowId w) { return model_->set_focus(w); }
WindowId Display::focus() const { return model_->focus(); }
WindowId Display::active() const { return model_->active(); }
bool Display::begin_interactive_move(WindowId w) { return model_->begin_drag(w, false, Edge::Left); }
bool Display::begin_interactive_resize(WindowId w, Edge edge) { return model_->begin_drag(w, true, edge); }

bool Display::capture_pointer(WindowId w) { return model_->capture_pointer(w); }
bool Display::release_capture() { return model_->release_capture(); }
WindowId Display::capture() const { return model_->capture(); }
void Display::grab_buttons(bool on) { model_->grab_buttons(on); }
bool Display::buttons_grabbed() const { return model_->buttons_grabbed(); }
bool Display::confine_pointer(const Rect* screen) { return model_->confine_pointer(screen); }
bool Display::warp_pointer(Point screen) {
  model_->backend().warp(model_->clamp_pointer(screen));
  return true;
}
Point Display::pointer_position() const { return model_->backend().pointer_position(); }
uint32_t Display::pointer_buttons() const { return model_->backend().pointer_buttons(); }
bool Display::buttons_swapped() const { return model_->backend().buttons_swapped(); }
bool Display::key_down(uint32_t virtual_key) const { return model_->key_down(virtual_key); }
std::string Display::keyboard_layout_language() const { return model_->backend().layout_language(); }
bool Display::ime_available() const { return model_->backend().ime_available(); }
bool Display::ime_enable(WindowId w, bool on) { return model_->ime_enable(w, on); }
bool Display::ime_set_spot(WindowId w, Point client) { return model_->ime_set_spot(w, client); }
bool Display::ime_complete(WindowId w) { return model_->ime_complete(w); }
bool Display::ime_cancel(WindowId w) { return model_->ime_cancel(w); }
bool Display::ime_set_open(WindowId w, bool open) { return model_->ime_set_open(w, open); }

// ---------------------------------------------------------------------------
// Painting.

PaintScope::PaintScope(Canvas* canvas, const Region& area) : canvas_(canvas), rect_(area.bounds()) {
  if (canvas_ && !area.empty()) {
    saved_clip_ = canvas_->clip();
    canvas_->set_clip(area);
    return;
  }
  // Nothing to paint: a canvas whose clip is empty.
  canvas_ = nullptr;
  null_surface_ = Surface::create(PixelFormat::Xrgb8888, {1, 1});
  null_canvas_ = std::make_unique<Canvas>(*null_surface_);
  null_canvas_->set_clip(Region());
}

PaintScope::PaintScope(PaintScope&& o) noexcept
    : canvas_(o.canvas_), null_surface_(std::move(o.null_surface_)),
      null_canvas_(std::move(o.null_canvas_)), saved_clip_(o.saved_clip_), rect_(o.rect_) {
  o.canvas_ = nullptr;
}

PaintScope::~PaintScope() {
  if (canvas_) canvas_->set_clip(saved_clip_);
}

PaintScope Display::begin_paint(WindowId w) {
  Region area;
  if (!model_->take_update(w, &area)) return PaintScope(nullptr, Region());
  return PaintScope(model_->canvas(w), area);
}
bool Display::update_now(WindowId w, EventSink& sink) { return model_->update_now(w, sink); }
bool Display::redraw_on_resize(WindowId w, bool on) { return model_->set_redraw_on_resize(w, on); }

bool Display::invalidate(WindowId w, const Rect* client) { return model_->invalidate(w, client); }
bool Display::validate(WindowId w, const Rect* client) { return model_->validate(w, client); }
std::optional<Rect> Display::update_rect(WindowId w) const { return model_->update_rect(w); }

void Display::flush() { model_->flush(); }

std::unique_ptr<Surface> Display::read_screen() { return read_screen(Rect::from_size(screen().size)); }

std::unique_ptr<Surface> Display::read_screen(const Rect& area) {
  const Rect r = area.intersected(Rect::from_size(screen().size));
  if (area.empty() || r.empty()) return nullptr;
  return model_->backend().read_screen(r);
}

int Display::deliver_events(EventSink& sink) { return model_->deliver_events(sink); }
int Display::deliver_paints(EventSink& sink) { return model_->deliver_paints(sink); }
bool Display::events_pending() const { return model_->events_pending(); }

PaletteId Display::create_palette(std::span<const PaletteEntry> entries) {
  return model_->create_palette(entries);
}
bool Display::destroy_palette(PaletteId p) { return model_->destroy_palette(p); }
bool Display::select_palette(WindowId w, PaletteId p) { return model_->select_palette(w, p); }
int Display::realize_palette(WindowId w) { return model_->realize_palette(w); }
bool Display::animate_palette(PaletteId p, uint32_t first, std::span<const PaletteEntry> entries) {
  return model_->animate_palette(p, first, entries);
}
bool Display::set_system_palette_use(PaletteUse use) { return model_->set_system_palette_use(use); }
std::array<Rgb, 256> Display::system_palette() const { return model_->system_palette().colors(); }
Rgb Display::nearest_color(Rgb c) const { return model_->nearest_color(c); }
Color Display::palette_color(WindowId w, uint32_t entry) const { return model_->palette_color(w, entry); }

// ---------------------------------------------------------------------------
// Opening.

namespace {

// Reads a decimal number of at most 5 digits from the front of `s`.
bool take_number(std::string_view& s, int32_t* out) {
  size_t n = 0;
  int32_t v = 0;
  while (n < s.size() && n < 6 && s[n] >= '0' && s[n] <= '9') v = v * 10 + (s[n++] - '0');
  if (n == 0 || n > 5) return false;
  s.remove_prefix(n);
  *out = v;
  return true;
}

bool parse_vga(std::string_view s, MemoryConfig* c) {
  int32_t w = 0, h = 0, depth = 32;
  if (!take_number(s, &w) || s.empty() || s[0] != 'x') return false;
  s.remove_prefix(1);
  if (!take_number(s, &h)) return false;
  if (!s.empty()) {
    if (s[0] != 'x') return false;
    s.remove_prefix(1);
    if (!take_number(s, &depth) || !s.empty()) return false;
  }
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) return false;
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
  c->size = {w, h};
  c->depth = depth;
  return true;
}

// The server's options end at "-e": what follows belongs to the program it
// starts, which may have options of the same names.
int option_end(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], "-e") == 0) return i;
  return argc;
}

// The text after "-name" or "/name" (both spellings the server takes), or none.
std::optional<std::string_view> after_name(const char* arg, std::string_view name) {
  if (!arg || (arg[0] != '-' && arg[0] != '/')) return std::nullopt;
  const std::string_view a(arg + 1);
  if (a.substr(0, name.size()) != name) return std::nullopt;
  return a.substr(name.size());
}

bool has_option(int argc, char** argv, std::string_view name) {
  const int end = option_end(argc, argv);
  for (int i = 1; i < end; ++i)
    if (after_name(argv[i], name) == std::string_view()) return true;
  return false;
}

}  // namespace

MemoryConfig memory_config_from_args(int argc, char** argv) {
  MemoryConfig config;
  const int end = option_end(argc, argv);
  for (int i = 1; i < end; ++i) {
    const std::optional<std::string_view> value = after_name(argv[i], "vga=");
    if (!value) continue;
    if (!parse_vga(*value, &config))
      std::fprintf(stderr, "Sarvint9: \"%s\" not understood, the display in memory is 1024x768x32\n",
                   argv[i]);
    break;
  }
  return config;
}

std::unique_ptr<Display> display_open_memory(const MemoryConfig& config) {
  auto backend = make_memory_backend(config);
  if (!backend) return nullptr;
  return std::unique_ptr<Display>(new Display(std::move(backend)));
}

std::unique_ptr<Display> display_open_x11(const char* name) {
  auto backend = make_x11_backend(name);
  if (!backend) return nullptr;
  return std::unique_ptr<Display>(new Display(std::move(backend)));
}

std::unique_ptr<Display> display_open(int argc, char** argv) {
  MemoryConfig config = memory_config_from_args(argc, argv);
  config.compose_on_read = true;  // the server flushes before every screen read
  const char* x = std::getenv("DISPLAY");
  if (!has_option(argc, argv, "ram") && x && *x) {
    if (auto d = display_open_x11(x)) return d;
    std::fprintf(stderr, "Sarvint9: can't open X display \"%s\", using the display in memory\n", x);
  }
  return display_open_memory(config);
}

MenuHost& Display::menus() { return model_->menus(); }

}  // namespace qe::platform
