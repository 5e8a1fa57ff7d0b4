// Software surfaces made by hand over a buffer, and the server-wide drawing state put back
// after every test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "server/core/standin_recording.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/vector/span.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"

namespace qe::test {

// A display of w x h pixels at `bits` over its own buffer (with `slack` spare bytes behind
// the rows, which must stay untouched).
struct TestSurface {
  display_rec d{};
  std::vector<uint8_t> buffer;
  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kGuardByte = 0xA5;

  TestSurface(int32_t bits, int32_t w, int32_t h, int row_order = kRowsTopDown) {
    d.bits_per_pixel = bits;
    const int32_t bytes = bits == 15 ? 2 : (bits + 7) / 8;
    d.bytes_per_line = (w * bytes + 3) & ~3;
    d.width = w;
    d.height = h;
    d.red_bits = 5, d.green_bits = bits == 16 ? 6 : 5, d.blue_bits = 5;
    d.red_shift = bits == 16 ? 11 : 10, d.green_shift = 5, d.blue_shift = 0;
    d.row_mode = 1;
    d.clip_on = 1;
    buffer.assign(size_t(d.bytes_per_line) * size_t(h) + kGuard, kGuardByte);
    std::fill(buffer.begin(), buffer.end() - kGuard, uint8_t(0));
    surface_set_depth(buffer.data(), row_order, &d);
  }
  ~TestSurface() { surface_free_bits(&d); }
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  uint8_t* at(int32_t x, int32_t y) { return buffer.data() + d.rows[y] + int64_t(x) * d.bytes_per_pixel; }
  uint32_t px32(int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, at(x, y), 4);
    return v;
  }
  uint32_t px24(int32_t x, int32_t y) {
    uint8_t* p = at(x, y);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  }
  uint16_t px16(int32_t x, int32_t y) {
    uint16_t v;
    std::memcpy(&v, at(x, y), 2);
    return v;
  }
  uint32_t pixel(int32_t x, int32_t y) {
    switch (d.bytes_per_pixel) {
      case 2: return px16(x, y);
      case 3: return px24(x, y);
      case 4: return px32(x, y);
      default: return *at(x, y);
    }
  }
  void fill32(uint32_t v) {
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x) std::memcpy(at(x, y), &v, 4);
  }
  bool guard_intact() const {
    for (size_t i = buffer.size() - kGuard; i < buffer.size(); ++i)
      if (buffer[i] != kGuardByte) return false;
    return true;
  }
  int changed_pixels() {
    int n = 0;
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x) n += pixel(x, y) != 0;
    return n;
  }
  void set_mode(int16_t mode) {
    d.draw_mode = mode;
    set_display_callbacks(&d);
  }
};

// 32-bit pixel value B, G, R, A.
inline uint32_t bgra(int r, int g, int b, int a) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}
// Packed colour value of the raster engine.
inline uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8; }

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_server_palette(32);
    make_blend_table();
    standin_recording() = true;  // the figure stand-in's calls are read back
  }
  void TearDown() override {
    standin_recording() = false;
    draw_alpha = 255;
    alpha_marker_mode = false;
    draw_transparency = 0;
    dest_alpha_mode = false;
    point_stamp = 0;
    text_background_colour = -1;
    font_state().height = 12;
    screen_target = ScreenTarget{};
    mem_free(pixel_list.entries);
    pixel_list = PixelList{};
    mem_inject_failures(0);
    error_word = 0;
  }
};

// The set of pixels of a surface that are not 0, and filled blocks to compare it with.
using Pixels = std::set<std::pair<int32_t, int32_t>>;

inline Pixels lit(TestSurface& s) {
  Pixels p;
  for (int32_t y = 0; y < s.d.height; ++y)
    for (int32_t x = 0; x < s.d.width; ++x)
      if (s.pixel(x, y) != 0) p.insert({x, y});
  return p;
}

inline Pixels block(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  Pixels p;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) p.insert({x, y});
  return p;
}

}  // namespace qe::test
