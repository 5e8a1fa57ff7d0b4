// Screen copies as BMP images, in the server's process on the memory display.
#include "server/render/server_palette.h"
#include "server/render/screen_copies.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/core/memory.h"
#include "server/render/shadow_displays.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

class ScreenCopies : public ::testing::Test {
 protected:
  void open(const char* vga) {
    const char* argv[] = {"Sarvint9", "-ram", vga};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    // A window with a red square at server (20, 10), 30 x 20, on the screen.
    window_ = OpenWindow(0, 0, 200, 100, 0, kModeNormal, nullptr, 0);
    ASSERT_EQ(select_window_dc(window_), 1);
    fill_brush().color = int32_t(0xFF000000u);
    const int32_t r[4] = {20, 10, 30, 20};
    ASSERT_EQ(fill_rect(r), 1);
    screen_state().display->flush();
  }
  void TearDown() override {
    fill_brush().color = 0;
    if (screen_state().display) close_display();
  }
  // The screen's colour at server (x, y) as the BMP stores it: blue, green, red.
  uint32_t screen_bgr(int32_t x, int32_t y) {
    platform::Display& d = *screen_state().display;
    const int32_t h = display_size().screen_height;
    auto s = d.read_screen(platform::Rect::from_xywh(x, h - 1 - y, 1, 1));
    const platform::Rgb c = s->decode(s->pixel({0, 0}));
    return uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16;
  }
  platform::WindowId window_ = 0;
};

TEST_F(ScreenCopies, TwentyFourBitCopyOfA32BitScreen) {
  open("-vga=1024x768x32");
  auto* bmp = reinterpret_cast<uint8_t*>(write_screen_bmp(0, 0, 100, 50, nullptr, -1, kScreenCopyMemory));
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(u32(bmp + 2), 15054u);
  EXPECT_EQ(u32(bmp + 10), 54u);
  EXPECT_EQ(u32(bmp + 18), 100u);
  EXPECT_EQ(u32(bmp + 22), 50u);
  EXPECT_EQ(u16(bmp + 28), 24);
  EXPECT_EQ(u32(bmp + 34), 15000u);
  EXPECT_EQ(u32(bmp + 38), 3780u);
  EXPECT_EQ(u32(bmp + 42), 3780u);
  // Bottom row first: row y of the file is server row y.
  for (int32_t y : {0, 10, 29, 30, 49}) {
    for (int32_t x : {0, 19, 20, 49, 50, 99}) {
      const uint8_t* p = bmp + 54 + y * 300 + x * 3;
      EXPECT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16), screen_bgr(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(bmp[54 + 15 * 300 + 25 * 3 + 2], 255) << "inside the red square";
  mem_free(bmp);
}

TEST_F(ScreenCopies, EightBitScreenGetsAFullColourTable) {
  open("-vga=1024x768x8");
  auto* bmp = reinterpret_cast<uint8_t*>(write_screen_bmp(0, 0, 40, 40, nullptr, -1, kScreenCopyMemory));
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(u16(bmp + 28), 8);
  EXPECT_EQ(u32(bmp + 10), 1078u);
  EXPECT_EQ(u32(bmp + 2), 1078u + 40 * 40);
  // Each pixel's table entry is the screen's colour.
  for (int32_t y : {5, 15, 35}) {
    for (int32_t x : {5, 25}) {
      const uint8_t index = bmp[1078 + y * 40 + x];
      const uint8_t* e = bmp + 54 + 4 * index;
      EXPECT_EQ(uint32_t(e[0] | e[1] << 8 | e[2] << 16), screen_bgr(x, y)) << x << "," << y;
    }
  }
  mem_free(bmp);
}

TEST_F(ScreenCopies, ScreenSizeShadowDisplayGivesItsPixels) {
  open("-vga=1024x768x32");
  shadow_display_entry* e = CreateShadowDisplay(nullptr, nullptr, kShadowClear);
  ASSERT_NE(e, nullptr);
  std::memset(e->display->pixels, 0x5A, size_t(e->display->pixels_size));
  auto* bmp = reinterpret_cast<uint8_t*>(write_screen_bmp(0, 0, 1024, 768, nullptr, 32, kScreenCopyMemory));
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(u32(bmp + 34), uint32_t(e->display->pixels_size));
  EXPECT_EQ(bmp[54], 0x5A);
  EXPECT_EQ(bmp[54 + 1024 * 768 * 4 - 1], 0x5A);
  mem_free(bmp);
  DestroyShadowDisplay(e);
}

TEST_F(ScreenCopies, FilesAndRefusals) {
  open("-vga=1024x768x32");
  EXPECT_EQ(write_screen_bmp(0, 0, 0, 10, nullptr, -1, kScreenCopyMemory), 0);
  EXPECT_EQ(write_screen_bmp(0, 0, 10, -1, "/tmp/x.bmp", -1, kScreenCopyFile), 0);
  EXPECT_EQ(write_screen_bmp(0, 0, 10, 10, "/nonexistent-dir-of-the-test/a.bmp", -1, kScreenCopyFile), -1);
  // Sizes no BMP header holds: nothing is begun.
  EXPECT_EQ(write_screen_bmp(0, 0, INT32_MAX, 1, nullptr, -1, kScreenCopyMemory), 0);
  EXPECT_EQ(write_screen_bmp(INT32_MAX, INT32_MAX, 40000, 40000, nullptr, 32, kScreenCopyMemory), 0);
  const std::string huge = "/tmp/qe_screen_copy_huge_" + std::to_string(getpid()) + ".bmp";
  EXPECT_EQ(write_screen_bmp(0, 0, 1 << 20, 1 << 12, huge.c_str(), 32, kScreenCopyFile), -1);
  EXPECT_NE(access(huge.c_str(), F_OK), 0);
  // Far off the screen: black.
  auto* off = reinterpret_cast<uint8_t*>(write_screen_bmp(INT32_MAX - 5, INT32_MAX - 5, 10, 10, nullptr, 24,
                                                          kScreenCopyMemory));
  ASSERT_NE(off, nullptr);
  for (int32_t i = 54; i < 54 + 32 * 10; ++i) ASSERT_EQ(off[i], 0) << i;
  mem_free(off);
  const std::string path = "/tmp/qe_screen_copy_" + std::to_string(getpid()) + ".bmp";
  // Tall enough for several bands.
  ASSERT_EQ(write_screen_bmp(0, 0, 1024, 300, path.c_str(), -1, kScreenCopyFile), 0);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  EXPECT_EQ(std::ftell(f), 54 + 3072 * 300);
  uint8_t p[3];
  std::fseek(f, 54 + 15 * 3072 + 25 * 3, SEEK_SET);
  ASSERT_EQ(std::fread(p, 1, 3, f), 3u);
  EXPECT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16), screen_bgr(25, 15));
  std::fclose(f);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace qe
