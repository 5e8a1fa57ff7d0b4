// Pixels of a screen rectangle read back from the memory display, with the
// colours and boxes object-drawing tests look for.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "server/core/memory.h"
#include "server/win32/display_open.h"
#include "server/objects/lookup.h"
#include "server/render/server_palette.h"
#include "server/win32/screen_pixels.h"

namespace qe::test {

// The window's screen pixels (32 bits, bottom-up rows) and where a colour lies.
struct Shot {
  int32_t x, y, w, h;
  std::vector<uint32_t> px;
  static Shot take(int32_t x, int32_t y, int32_t w, int32_t h) {
    screen_state().display->flush();
    Shot s{x, y, w, h, std::vector<uint32_t>(size_t(w * h))};
    uint8_t* b = read_screen_pixels(x, y, w, h, nullptr, 32);
    if (b) std::copy_n(reinterpret_cast<uint32_t*>(b), s.px.size(), s.px.data());
    mem_free(b);
    return s;
  }
  static uint32_t rgb(int32_t colour) { return palette_entry(colour) & 0xFFFFFF; }
  // Text in colour 2 (pure green) is smoothed onto what lies below: any
  // pixel with green and without red is its ink.
  static bool green(uint32_t p) { return (p >> 8 & 0xFF) && !(p >> 16 & 0xFF); }
  int ink() const { return int(std::count_if(px.begin(), px.end(), green)); }
  int count(int32_t colour) const {
    return int(std::count_if(px.begin(), px.end(), [&](uint32_t p) { return (p & 0xFFFFFF) == rgb(colour); }));
  }
  // The bounding box {x, y, w, h} of a colour in screen coordinates; w 0 when absent.
  QeRect box(int32_t colour) const {
    return box_of([&](uint32_t p) { return (p & 0xFFFFFF) == rgb(colour); });
  }
  template <typename Pred>
  QeRect box_of(Pred pred) const {
    int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (int32_t r = 0; r < h; ++r)
      for (int32_t c = 0; c < w; ++c)
        if (pred(px[size_t(r * w + c)]))
          x0 = std::min(x0, c), y0 = std::min(y0, r), x1 = std::max(x1, c), y1 = std::max(y1, r);
    if (x1 < 0) return {0, 0, 0, 0};
    return {x + x0, y + y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  bool operator==(const Shot& o) const { return px == o.px; }
};


}  // namespace qe::test
