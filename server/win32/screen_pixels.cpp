#include "server/win32/screen_pixels.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "server/core/memory.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"

namespace qe {

int64_t dib_line_bytes(int32_t w, int32_t bits) { return (int64_t(w) * bits + 31) / 32 * 4; }

namespace {

constexpr int32_t kFixedColours = 16;

struct Collecting {
  ScreenColours* colours = nullptr;
  std::unordered_map<uint32_t, uint8_t> index_of;  // 0xRRGGBB -> entry
};
Collecting& collecting() {
  static Collecting c;
  return c;
}

uint32_t key_of(const std::array<uint8_t, 4>& bgr) { return uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0]; }

uint8_t nearest_entry(const ScreenColours& s, uint8_t r, uint8_t g, uint8_t b) {
  int64_t best = INT64_MAX;
  uint8_t found = 0;
  for (int32_t i = 0; i < s.count; ++i) {
    const auto& e = s.table[size_t(i)];
    const int64_t dr = e[2] - r, dg = e[1] - g, db = e[0] - b;
    const int64_t d = dr * dr + dg * dg + db * db;
    if (d < best) best = d, found = uint8_t(i);
  }
  return found;
}

// The collection's entry of a colour, taken from the next free entry when new.
uint8_t collect(uint8_t r, uint8_t g, uint8_t b) {
  Collecting& c = collecting();
  ScreenColours& s = *c.colours;
  const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  if (const auto it = c.index_of.find(key); it != c.index_of.end()) return it->second;
  uint8_t entry;
  if (s.count < 256) {
    entry = uint8_t(s.count++);
    s.table[entry] = {b, g, r, 0};
  } else {
    entry = nearest_entry(s, r, g, b);
  }
  c.index_of.emplace(key, entry);
  return entry;
}

// What is read instead of the screen: the current DC while drawing is
// suspended, the paint DC while a paint is served, the shadow bitmap while
// one is drawn; null for the screen.
const platform::Surface* target_source() {
  const DrawTargets& t = draw_targets();
  const platform::Canvas* c = nullptr;
  if (t.suspended) c = current_canvas();
  else if (t.paint_dc) c = t.paint_dc;
  else if (t.shadow && t.shadow->surface) return t.shadow->surface.get();
  return c ? &c->surface() : nullptr;
}

// A device rectangle from 64-bit corners. A side cut at the 32-bit range
// cannot meet a surface, so what is cut is never read.
platform::Rect device_rect(int64_t left, int64_t top, int32_t w, int32_t h) {
  const auto cut = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {cut(left), cut(top), cut(left + w), cut(top + h)};
}

// A copy of the part of the area {x, y, w, h} that lies on the target's
// surface (reached through the drawing origin); `at` is where it starts in
// the area.
std::unique_ptr<platform::Surface> read_target(const platform::Surface& from, int32_t x, int32_t y, int32_t w,
                                               int32_t h, platform::Point& at) {
  const DrawTargets& t = draw_targets();
  const platform::Rect area = device_rect(int64_t(x) - t.origin_x, int64_t(t.origin_y) - y - h + 1, w, h);
  const platform::Rect part = area.intersected(from.bounds());
  if (part.empty()) return nullptr;
  const int32_t pw = int32_t(part.width()), ph = int32_t(part.height());
  auto copy = platform::Surface::create(platform::PixelFormat::Xrgb8888, {pw, ph});
  if (!copy) return nullptr;
  for (int32_t sy = 0; sy < ph; ++sy)
    for (int32_t sx = 0; sx < pw; ++sx)
      copy->set_pixel({sx, sy}, copy->encode(from.decode(from.pixel({part.left + sx, part.top + sy}))));
  at = {part.left - area.left, part.top - area.top};
  return copy;
}

std::unique_ptr<platform::Surface> read_source(int32_t x, int32_t y, int32_t w, int32_t h, platform::Point& at) {
  if (const platform::Surface* from = target_source()) return read_target(*from, x, y, w, h, at);
  platform::Display* d = screen_state().display.get();
  d->flush();  // what was drawn last is on the screen before it is read
  const platform::Rect area = device_rect(x, int64_t(display_size().screen_height) - y - h, w, h);
  auto shot = d->read_screen(area);
  if (shot) at = {std::max(area.left, 0) - area.left, std::max(area.top, 0) - area.top};
  return shot;
}

uint8_t index_of(const uint8_t* bgr) {
  if (collecting().colours) return collect(bgr[2], bgr[1], bgr[0]);
  return uint8_t(rgb_to_index(bgr[2], bgr[1], bgr[0]));
}

}  // namespace

ScreenColourCollection::ScreenColourCollection() {
  Collecting& c = collecting();
  c.colours = &colours_;
  c.index_of.clear();
  copy_palette_rgbquad(&colours_.table[0][0], kFixedColours);
  colours_.count = kFixedColours;
  // The fixed colours keep their first entry when the palette repeats one.
  for (int32_t i = kFixedColours; i-- > 0;) c.index_of[key_of(colours_.table[size_t(i)])] = uint8_t(i);
}

ScreenColourCollection::~ScreenColourCollection() {
  Collecting& c = collecting();
  c.colours = nullptr;
  c.index_of.clear();
}

uint8_t* read_screen_pixels(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* buffer, int32_t depth) {
  if (!screen_state().display || w <= 0 || h <= 0) return nullptr;
  const int32_t bits = depth <= 8 ? 8 : depth > 24 ? 32 : 24;
  const int64_t line = dib_line_bytes(w, bits);
  // The heap refuses blocks of 2 GB and more; a caller's buffer is no larger.
  if (line > INT32_MAX / h) return nullptr;
  const int64_t size = line * h;
  if (!buffer) buffer = static_cast<uint8_t*>(mem_alloc(long(size)));
  if (!buffer) return nullptr;
  std::memset(buffer, 0, size_t(size));
  platform::Point at{};
  const auto shot = read_source(x, y, w, h, at);
  if (!shot) return buffer;
  for (int32_t sy = 0; sy < shot->height(); ++sy) {
    uint8_t* out = buffer + size_t(h - 1 - (at.y + sy)) * size_t(line);
    // The shot is Xrgb8888: bytes blue, green, red, unused.
    const uint8_t* in = shot->row(sy);
    uint8_t* p = out + size_t(at.x) * size_t(bits / 8);
    for (int32_t sx = 0; sx < shot->width(); ++sx, in += 4) {
      if (bits == 8) {
        *p++ = index_of(in);
      } else {
        p[0] = in[0], p[1] = in[1], p[2] = in[2];
        if (bits == 32) p[3] = 0;
        p += bits / 8;
      }
    }
  }
  return buffer;
}

}  // namespace qe
