#include "server/win32/screen_pixels.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "server/core/memory.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"

namespace qe {

int32_t dib_line_bytes(int32_t w, int32_t bits) { return int32_t((int64_t(w) * bits + 31) / 32 * 4); }

namespace {

// The pixels of the area {x, y, w, h}: the shadow bitmap's while drawing goes
// into one, else the screen's; `at` is where the part read starts in the area.
std::unique_ptr<platform::Surface> read_source(int32_t x, int32_t y, int32_t w, int32_t h, platform::Point& at) {
  const DrawTargets& t = draw_targets();
  if (!t.shadow || !t.shadow->surface) {
    platform::Display* d = screen_state().display.get();
    d->flush();  // what was drawn last is on the screen before it is read
    const platform::Rect area = platform::Rect::from_xywh(x, display_size().screen_height - (y + h), w, h);
    at = {std::max(area.left, 0) - area.left, std::max(area.top, 0) - area.top};
    return d->read_screen(area);
  }
  const platform::Surface& from = *t.shadow->surface;
  const platform::Rect area = platform::Rect::from_xywh(x - t.origin_x, t.origin_y - (y + h - 1), w, h);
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

}  // namespace

uint8_t* read_screen_pixels(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* buffer, int32_t depth) {
  if (!screen_state().display || w <= 0 || h <= 0) return nullptr;
  const int32_t bits = depth <= 8 ? 8 : depth > 24 ? 32 : 24;
  const int32_t line = dib_line_bytes(w, bits);
  if (!buffer) buffer = static_cast<uint8_t*>(mem_alloc(long(line) * h));
  if (!buffer) return nullptr;
  std::memset(buffer, 0, size_t(line) * size_t(h));
  platform::Point at{};
  const auto shot = read_source(x, y, w, h, at);
  if (!shot) return buffer;
  const int32_t ox = at.x, oy = at.y;
  for (int32_t sy = 0; sy < shot->height(); ++sy) {
    const int32_t top_row = oy + sy;
    uint8_t* out = buffer + size_t(h - 1 - top_row) * size_t(line);
    // The shot is Xrgb8888: bytes blue, green, red, unused.
    const uint8_t* in = shot->row(sy);
    uint8_t* p = out + size_t(ox) * size_t(bits / 8);
    for (int32_t sx = 0; sx < shot->width(); ++sx, in += 4) {
      if (bits == 8) {
        *p++ = uint8_t(rgb_to_index(in[2], in[1], in[0]));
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
