// The display in memory ("RAM"): one framebuffer composed from the windows'
// backing stores, for tests and for server instances without X.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/screen_shapes.h"
#include "platform/display/window_model.h"

namespace qe::platform {
namespace {

// At 16 bits the composed picture holds what a 5-6-5 framebuffer would show:
// each channel keeps its top 5 (green: 6) bits and is widened again by
// repeating its top bits, as the drawing layer widens Rgb565 (so 200 becomes
// 203 in green and 10 becomes 8 in red).
uint32_t quantise_565(uint32_t xrgb) {
  const uint32_t r = (xrgb >> 19) & 0x1f, g = (xrgb >> 10) & 0x3f, b = (xrgb >> 3) & 0x1f;
  const uint32_t r8 = (r << 3) | (r >> 2), g8 = (g << 2) | (g >> 4), b8 = (b << 3) | (b >> 2);
  return 0xff000000u | r8 << 16 | g8 << 8 | b8;
}

// A window of opacity `alpha` over the frame's row, as a compositing manager
// shows it: each channel (window x alpha + beneath x (255 - alpha)) / 255,
// rounded to the nearest.
void blend_row(uint8_t* frame, const uint8_t* window, int32_t n, uint8_t alpha) {
  const uint32_t a = alpha, rest = 255 - alpha;
  for (int32_t i = 0; i < n * 4; ++i) {
    if (i % 4 == 3) continue;  // the unused byte of Xrgb8888
    frame[i] = uint8_t((window[i] * a + frame[i] * rest + 127) / 255);
  }
}

// A premultiplied row over the frame's row: each channel source +
// beneath x (255 - alpha) / 255, rounded to the nearest.
void over_row(uint8_t* frame, const uint8_t* window, int32_t n) {
  for (int32_t i = 0; i < n; ++i, frame += 4, window += 4) {
    const uint32_t rest = 255u - window[3];
    for (int c = 0; c < 3; ++c) frame[c] = uint8_t(std::min<uint32_t>(255, window[c] + (frame[c] * rest + 127) / 255));
  }
}

class MemoryBackend final : public DisplayBackend {
 public:
  explicit MemoryBackend(const MemoryConfig& c) : config_(c) {
    if (config_.monitors.empty()) {
      const Rect all = Rect::from_size(config_.size);
      config_.monitors.push_back({all, all});
    }
    frame_ = Surface::create(config_.depth == 8 ? PixelFormat::Index8 : PixelFormat::Xrgb8888,
                             config_.size);
    event_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  ~MemoryBackend() override {
    if (event_fd_ >= 0) close(event_fd_);
  }

  bool usable() const { return frame_ && event_fd_ >= 0; }

  // A client area with its menu bar's strip above it.
  Rect framed(WindowId w, Rect client) const {
    client.top -= model_->strip_height(w);
    return client;
  }

  const std::string& name() const override { return name_; }
  bool in_memory() const override { return true; }
  ScreenInfo screen() const override {
    return {config_.size, config_.depth, config_.depth == 8, config_.monitors};
  }
  uint16_t keyboard_language() const override { return config_.keyboard_language; }
  std::string layout_language() const override { return config_.layout_language; }
  PixelFormat store_format() const override {
    return config_.depth == 8 ? PixelFormat::Index8 : PixelFormat::Xrgb8888;
  }

  int fd() const override { return event_fd_; }
  void set_pending(bool pending) override {
    if (pending == signalled_) return;
    uint64_t v = 1;
    if (pending)
      (void)!write(event_fd_, &v, sizeof v);
    else
      (void)!read(event_fd_, &v, sizeof v);
    signalled_ = pending;
  }

  WindowId create(const Rect&, WindowKind, const WindowStyle&) override {
    // Counted upwards and never reused within a run; stays below 2^31.
    return next_id_ < 0x7fffffffu ? next_id_++ : kNoWindow;
  }
  void destroy(WindowId, const Rect& client, bool was_visible) override {
    if (was_visible) stale(client);
  }
  void map(WindowId w, bool, const Rect& client) override { stale(framed(w, client)); }
  void configure(WindowId w, const Rect& old_client, const Rect& client) override {
    stale(framed(w, old_client));
    stale(framed(w, client));
  }
  void set_title(WindowId, std::u16string_view) override {}
  void set_minimized(WindowId w, bool, const Rect& client) override { stale(framed(w, client)); }
  void set_opacity(WindowId w, uint8_t) override {
    if (auto r = model_->client_rect(w)) stale(framed(w, *r));
  }
  void set_shape(WindowId w, const Region*) override {
    if (auto r = model_->client_rect(w)) stale(framed(w, *r));
  }
  bool begin_pointer_follow(WindowId, Point* start) override {
    if (model_->buttons() == 0) return false;
    *start = model_->pointer();
    return true;
  }

  // Owned windows move along with the one asked for: the whole screen again.
  void restack(const std::vector<WindowId>&, WindowId) override { stale(frame_->bounds()); }

  void present(WindowId, const Rect& client, const Surface&, const Region& area) override {
    Region moved = area;
    moved.translate(client.left, client.top);
    stale(moved);
  }
  void present_strip(WindowId, const Rect& strip, const Surface* store, const Region& area) override {
    if (!store) return stale(strip);
    for (const Rect& r : area.rects()) stale(r.translated(strip.left, strip.top));
  }

  std::unique_ptr<Surface> read_screen(const Rect& area) override {
    catch_up(area);
    const int32_t w = int32_t(area.width()), h = int32_t(area.height());
    auto out = Surface::create(PixelFormat::Xrgb8888, {w, h});
    if (!out) return nullptr;
    const auto& colors = model_->system_palette().colors();
    for (int32_t y = 0; y < h; ++y) {
      auto* dst = reinterpret_cast<uint32_t*>(out->row(y));
      const uint8_t* src = frame_->row(area.top + y);
      if (frame_->format() == PixelFormat::Index8) {
        for (int32_t x = 0; x < w; ++x) {
          const Rgb c = colors[src[area.left + x]];
          dst[x] = 0xff000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
      } else {
        std::memcpy(dst, src + size_t(area.left) * 4, size_t(w) * 4);
      }
    }
    return out;
  }

  void poll_input() override {}

  // The clipboard is a text in the process; the notification area is always
  // there and remembers each slot's tip.
  bool clipboard_set_text(std::u16string_view text) override {
    clipboard_ = std::u16string(text);
    return true;
  }
  std::optional<std::u16string> clipboard_text(int) override { return clipboard_; }
  bool clipboard_has_text() override { return clipboard_.has_value(); }
  bool tray_set(uint32_t slot, const Surface*, std::optional<std::u16string_view> tip) override {
    std::u16string& kept = tray_[slot];
    if (tip) kept = std::u16string(*tip);
    return true;
  }
  void tray_remove(uint32_t slot) override { tray_.erase(slot); }
  std::optional<std::u16string> tray_tip(uint32_t slot) const override {
    auto it = tray_.find(slot);
    if (it == tray_.end()) return std::nullopt;
    return it->second;
  }

  int cursor_size() const override { return config_.cursor_size; }

  void xor_outline(const std::vector<Rect>& rings) override {
    const Rect screen = frame_->bounds();
    if (overlay_.empty()) overlay_.assign(size_t(screen.width()) * size_t(screen.height()), 0);
    for (const Rect& ring : rings) {
      for (const Rect& strip : ring_strips(ring)) {
        const Rect s = strip.intersected(screen);
        for (int32_t y = s.top; y < s.bottom; ++y)
          for (int32_t x = s.left; x < s.right; ++x)
            if (outline_dot(x, y)) overlay_[size_t(y) * size_t(screen.width()) + size_t(x)] ^= 1;
        stale(s);
      }
    }
  }

  bool reconfigure(const MemoryConfig& c) override {
    std::vector<Monitor> monitors = c.monitors;
    if (monitors.empty()) monitors.push_back({frame_->bounds(), frame_->bounds()});
    const int32_t cursor = c.cursor_size > 0 ? c.cursor_size : kCursorSide;
    if (monitors == config_.monitors && cursor == config_.cursor_size) return false;
    config_.monitors = std::move(monitors);
    config_.cursor_size = cursor;
    return true;
  }

 private:
  // Nothing but a screen read looks at the frame, so when composing on read
  // changes only mark where it is out of date and the read composes those
  // parts first: a window redrawn many times between reads is composed once.
  // Each part is composed from the stores and the outlines as they are at the
  // read, which is what composing at every flush would have left there when
  // everything drawn was flushed. Otherwise every change composes at once.
  static constexpr size_t kStaleRects = 64;

  void stale(const Rect& r) {
    if (config_.compose_on_read) stale(Region(r.intersected(frame_->bounds())));
    else compose(r);
  }
  void stale(const Region& r) {
    if (!config_.compose_on_read) {
      for (const Rect& part : r.rects()) compose(part);
      return;
    }
    stale_.unite(r);
    stale_.intersect(frame_->bounds());
    // Many small parts are composed as their bounds, which costs less than
    // keeping the list.
    if (stale_.rect_count() > kStaleRects) stale_ = Region(stale_.bounds());
  }

  void catch_up(const Rect& area) {
    Region due = stale_;
    due.intersect(area);
    if (due.empty()) return;
    stale_.subtract(due);
    for (const Rect& r : due.rects()) compose(r);
  }

  // The screen outlines lie over everything composed: their pixels inverted.
  void apply_overlay(const Rect& r) {
    if (overlay_.empty()) return;
    const size_t stride = size_t(frame_->bounds().width());
    const bool indexed = frame_->format() == PixelFormat::Index8;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      const uint8_t* mark = &overlay_[size_t(y) * stride];
      uint8_t* row = frame_->row(y);
      for (int32_t x = r.left; x < r.right; ++x) {
        if (!mark[x]) continue;
        if (indexed) row[x] ^= 0xff;
        else reinterpret_cast<uint32_t*>(row)[x] ^= 0x00ffffffu;
      }
    }
  }

  // Composes one screen rectangle: the desktop, then every visible window
  // bottom to top.
  void compose(const Rect& screen_rect) {
    const Rect r = screen_rect.intersected(frame_->bounds());
    if (r.empty()) return;
    const std::vector<WindowModel::View> views = model_->visible_views();
    // A palette frame has no compositor: its windows show opaque.
    const bool blending = frame_->format() == PixelFormat::Xrgb8888 &&
                          std::any_of(views.begin(), views.end(), [](const auto& v) { return v.opacity != 255 || v.premul; });
    if (blending) compose_in_layers(r, views);
    else compose_top_down(r, views);
    if (config_.depth == 16) {
      for (int32_t y = r.top; y < r.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(frame_->row(y));
        for (int32_t x = r.left; x < r.right; ++x) row[x] = quantise_565(row[x]);
      }
    }
    apply_overlay(r);
  }

  static Region shown_part(const WindowModel::View& v, const Rect& r) {
    Region shown(v.client);
    if (v.shape) {
      shown = *v.shape;
      shown.translate(v.client.left, v.client.top);
    }
    shown.intersect(v.client.intersected(r));
    return shown;
  }

  size_t bytes_per_pixel() const { return size_t(bits_per_pixel(frame_->format()) / 8); }

  void clear(const Rect& part) {
    const size_t bpp = bytes_per_pixel();
    for (int32_t y = part.top; y < part.bottom; ++y)
      std::memset(frame_->row(y) + size_t(part.left) * bpp, 0, size_t(part.width()) * bpp);
  }

  // Opaque windows: each pixel comes from the topmost window showing there
  // and is written only when it differs, so a redraw that changed nothing
  // writes nothing; the desktop is what no window shows.
  void compose_top_down(const Rect& r, const std::vector<WindowModel::View>& views) {
    const size_t bpp = bytes_per_pixel();
    Region open(r);
    for (auto v = views.rbegin(); v != views.rend() && !open.empty(); ++v) {
      Region shown = shown_part(*v, r);
      shown.intersect(open);
      for (const Rect& part : shown.rects()) {
        const size_t n = size_t(part.width()) * bpp;
        for (int32_t y = part.top; y < part.bottom; ++y) {
          uint8_t* to = frame_->row(y) + size_t(part.left) * bpp;
          const uint8_t* from = v->store->row(y - v->client.top) + size_t(part.left - v->client.left) * bpp;
          if (std::memcmp(to, from, n) != 0) std::memcpy(to, from, n);
        }
      }
      open.subtract(shown);
    }
    for (const Rect& part : open.rects()) clear(part);
  }

  // With a translucent window every layer is drawn, bottom to top.
  void compose_in_layers(const Rect& r, const std::vector<WindowModel::View>& views) {
    const size_t bpp = bytes_per_pixel();
    clear(r);
    for (const auto& v : views) {
      const Region shown = shown_part(v, r);
      for (const Rect& part : shown.rects())
        for (int32_t y = part.top; y < part.bottom; ++y) {
          uint8_t* to = frame_->row(y) + size_t(part.left) * bpp;
          const uint8_t* from = v.store->row(y - v.client.top) + size_t(part.left - v.client.left) * bpp;
          if (v.premul) over_row(to, v.premul->row(y - v.client.top) + size_t(part.left - v.client.left) * 4,
                                 int32_t(part.width()));
          else if (v.opacity != 255) blend_row(to, from, int32_t(part.width()), v.opacity);
          else std::memcpy(to, from, size_t(part.width()) * bpp);
        }
    }
  }

  MemoryConfig config_;
  std::string name_ = "RAM";
  std::unique_ptr<Surface> frame_;
  int event_fd_ = -1;
  bool signalled_ = false;
  WindowId next_id_ = 0x00400001;
  std::optional<std::u16string> clipboard_;
  std::map<uint32_t, std::u16string> tray_;
  std::vector<uint8_t> overlay_;  // 1 per inverted pixel, made at the first outline
  Region stale_;                  // frame parts not composed since their last change
};

}  // namespace

std::unique_ptr<DisplayBackend> make_memory_backend(const MemoryConfig& config) {
  MemoryConfig c = config;
  if (c.size.w < 1 || c.size.w > kMaxSide || c.size.h < 1 || c.size.h > kMaxSide) c.size = {1024, 768};
  if (c.depth != 8 && c.depth != 16 && c.depth != 24 && c.depth != 32) c.depth = 32;
  if (c.cursor_size < 1) c.cursor_size = kCursorSide;
  auto b = std::make_unique<MemoryBackend>(c);
  if (!b->usable()) return nullptr;
  return b;
}

}  // namespace qe::platform
