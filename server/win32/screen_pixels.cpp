#include "server/win32/screen_pixels.h"

#include <algorithm>
#include <cstring>

#include "server/core/memory.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"

namespace qe {

int32_t dib_line_bytes(int32_t w, int32_t bits) { return int32_t((int64_t(w) * bits + 31) / 32 * 4); }

uint8_t* read_screen_pixels(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* buffer, int32_t depth) {
  platform::Display* d = screen_state().display.get();
  if (!d || w <= 0 || h <= 0) return nullptr;
  const int32_t bits = depth <= 8 ? 8 : depth > 24 ? 32 : 24;
  const int32_t line = dib_line_bytes(w, bits);
  if (!buffer) buffer = static_cast<uint8_t*>(mem_alloc(long(line) * h));
  if (!buffer) return nullptr;
  std::memset(buffer, 0, size_t(line) * size_t(h));
  const int32_t screen_h = display_size().screen_height;
  const platform::Rect area = platform::Rect::from_xywh(x, screen_h - (y + h), w, h);
  const auto shot = d->read_screen(area);
  if (!shot) return buffer;
  // The part on the screen starts this far into the area.
  const int32_t ox = std::max(area.left, 0) - area.left, oy = std::max(area.top, 0) - area.top;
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
