// Reading pixels back: from the screen, or from the drawing target while
// drawing is suspended or a paint is served; and the screen copy that reads
// through them, on a true-colour and on the 8-bit palette display.
#include "server/win32/screen_pixels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "server/core/memory.h"
#include "server/render/screen_copies.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

using platform::Rgb;

constexpr int32_t packed(int r, int g, int b) { return int32_t(uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8); }

uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

const Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255};

// The screen: window `lower` (server 0, 0, 100 x 100) white with a red square
// at (10, 10, 20, 20); window `upper` (server 50, 50, 100 x 100) blue, on top.
class ScreenPixels : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const std::string vga = "-vga=640x480x" + std::to_string(GetParam());
    const char* argv[] = {"Sarvint9", "-ram", vga.c_str()};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    lower_ = OpenWindow(0, 0, 100, 100, 0, kModeNormal, nullptr, 0);
    ASSERT_EQ(select_window_dc(lower_), 1);
    fill(0, 0, 100, 100, packed(255, 255, 255));
    fill(10, 10, 20, 20, packed(255, 0, 0));
    upper_ = OpenWindow(50, 50, 100, 100, 0, kModeNormal, nullptr, 0);
    ASSERT_EQ(select_window_dc(upper_), 1);
    fill(50, 50, 100, 100, packed(0, 0, 255));
  }
  void TearDown() override {
    draw_targets().suspended = 0;
    draw_targets().paint_dc = nullptr;
    fill_brush().color = 0;
    if (screen_state().display) close_display();
  }
  void fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
    fill_brush().color = colour;
    const int32_t r[4] = {x, y, w, h};
    ASSERT_EQ(fill_rect(r), 1);
  }
  bool palette() const { return GetParam() == 8; }
  // Pixel (col, row) of a bottom-up block w wide read at the display's depth.
  Rgb read_back(const uint8_t* b, int32_t w, int32_t col, int32_t row) const {
    if (palette()) {
      const auto& e = server_palette().entries[b[size_t(row) * size_t(dib_line_bytes(w, 8)) + size_t(col)]];
      return Rgb{e[2], e[1], e[0]};
    }
    const uint8_t* p = b + size_t(row) * size_t(dib_line_bytes(w, 32)) + size_t(col) * 4;
    return Rgb{p[2], p[1], p[0]};
  }
  platform::WindowId lower_ = 0, upper_ = 0;
};

// Pixel (x, y) of a BMP image in memory, through its colour table at 8 bits.
Rgb bmp_pixel(const uint8_t* bmp, int32_t x, int32_t y) {
  const int32_t bits = bmp[28], w = int32_t(u32(bmp + 18));
  const uint8_t* row = bmp + u32(bmp + 10) + size_t(y) * size_t(dib_line_bytes(w, bits));
  if (bits == 8) {
    const uint8_t* e = bmp + 54 + 4 * row[x];
    return Rgb{e[2], e[1], e[0]};
  }
  const uint8_t* p = row + size_t(x) * size_t(bits / 8);
  return Rgb{p[2], p[1], p[0]};
}

TEST_P(ScreenPixels, SourceFollowsTheDrawingState) {
  enum class Current { Lower, Upper };
  struct Case {
    const char* name;
    Current current;
    bool suspended, paint_lower;
    // At server (15, 15) the red square, at (60, 60) where upper covers
    // lower, at (120, 120) only upper.
    Rgb square, covered, beyond;
  } cases[] = {
      {"the screen", Current::Lower, false, false, kRed, kBlue, kBlue},
      {"suspended: the current window's own pixels", Current::Lower, true, false, kRed, kWhite, kBlack},
      {"suspended with the upper window current", Current::Upper, true, false, kBlack, kBlue, kBlue},
      {"a paint of the lower window", Current::Lower, false, true, kRed, kWhite, kBlack},
  };
  const int32_t depth = GetParam() == 8 ? 8 : 32;
  // A capture held while the screen is copied is neither taken nor ended.
  platform::Display& display = *screen_state().display;
  ASSERT_TRUE(display.capture_pointer(lower_));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(select_window_dc(c.current == Current::Lower ? lower_ : upper_), 0);
    DrawTargets& t = draw_targets();
    t.suspended = c.suspended ? 1 : 0;
    t.paint_dc = c.paint_lower ? screen_state().display->client_canvas(lower_) : nullptr;

    uint8_t* got = read_screen_pixels(0, 0, 130, 130, nullptr, depth);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(read_back(got, 130, 15, 15), c.square);
    EXPECT_EQ(read_back(got, 130, 60, 60), c.covered);
    EXPECT_EQ(read_back(got, 130, 120, 120), c.beyond);
    mem_free(got);

    auto* bmp = reinterpret_cast<uint8_t*>(write_screen_bmp(0, 0, 130, 130, nullptr, -1, kScreenCopyMemory));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp[28], palette() ? 8 : 24);
    EXPECT_EQ(bmp_pixel(bmp, 15, 15), c.square);
    EXPECT_EQ(bmp_pixel(bmp, 60, 60), c.covered);
    EXPECT_EQ(bmp_pixel(bmp, 120, 120), c.beyond);
    mem_free(bmp);
    EXPECT_EQ(display.capture(), lower_);

    t.suspended = 0;
    t.paint_dc = nullptr;
  }
}

TEST_P(ScreenPixels, HostileRectanglesReadNothingOrBlack) {
  struct Case {
    int32_t x, y, w, h;
    bool buffer;
  } cases[] = {
      {INT32_MAX - 1, INT32_MAX - 1, 2, 2, true}, {INT32_MIN, INT32_MIN, 4, 4, true},
      {-5, -5, 10, 10, true},                     {0, 0, INT32_MAX, INT32_MAX, false},
      {0, 0, INT32_MAX, 1, false},                {0, 0, 0, 5, false},
      {0, 0, 5, INT32_MIN, false},
  };
  for (bool suspended : {false, true}) {
    draw_targets().suspended = suspended ? 1 : 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                   std::to_string(c.h) + (suspended ? " suspended" : ""));
      uint8_t* got = read_screen_pixels(c.x, c.y, c.w, c.h, nullptr, 32);
      EXPECT_EQ(got != nullptr, c.buffer);
      if (got && c.x == -5) {
        EXPECT_EQ(read_back(got, 10, 0, 0), kBlack) << "off the screen";
      }
      mem_free(got);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenPixels, ::testing::Values(32, 8),
                         [](const auto& info) { return "depth" + std::to_string(info.param); });

// An 8-bit copy of a true-colour screen keeps the server palette's first 16
// colours and takes the others in the order it meets them; past 256 the
// nearest entry.
TEST(ScreenColourTable, EightBitCopyCollectsTheColoursItMeets) {
  const char* argv[] = {"Sarvint9", "-ram", "-vga=640x480x32"};
  ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
  const platform::WindowId w = OpenWindow(0, 0, 300, 20, 0, kModeNormal, nullptr, 0);
  ASSERT_EQ(select_window_dc(w), 1);
  // 300 columns of colours that are not in the server palette: 1, 3, 5 ... in
  // blue, one green step every 100 columns.
  for (int32_t x = 0; x < 300; ++x) {
    fill_brush().color = packed(201, 50 + 2 * (x / 100), 1 + 2 * (x % 100));
    const int32_t r[4] = {x, 0, 1, 20};
    ASSERT_EQ(fill_rect(r), 1);
  }
  auto* bmp = reinterpret_cast<uint8_t*>(write_screen_bmp(0, 0, 300, 20, nullptr, 8, kScreenCopyMemory));
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(u32(bmp + 10), 1078u);
  uint8_t first16[64];
  copy_palette_rgbquad(first16, 16);
  EXPECT_EQ(std::memcmp(bmp + 54, first16, 64), 0);
  for (int32_t x = 0; x < 300; ++x) {
    SCOPED_TRACE(x);
    const Rgb want{201, uint8_t(50 + 2 * (x / 100)), uint8_t(1 + 2 * (x % 100))};
    const Rgb got = bmp_pixel(bmp, x, 10);
    if (x < 240) {
      EXPECT_EQ(got, want);
      EXPECT_EQ(bmp[1078 + 10 * 300 + x], 16 + x) << "in the order met";
    } else {
      EXPECT_LE(std::abs(got.g - want.g) + std::abs(got.b - want.b), 4) << "the nearest entry";
    }
  }
  mem_free(bmp);
  fill_brush().color = 0;
  close_display();
}

}  // namespace
}  // namespace qe
