// The server palette on the 8-bit display in memory and on a true-colour one.
#include <gtest/gtest.h>

#include <vector>

#include "server/render/server_palette.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/windows.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

using platform::Rect;
using platform::Rgb;

class PaletteDisplay : public ::testing::Test {
 protected:
  void open(const char* vga) {
    server_palette() = ServerPalette{};
    const char* argv[] = {"Sarvint9", "-ram", vga};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    window_ = OpenWindow(0, 0, 100, 100, 0, kModeNormal, nullptr, 0);
    ASSERT_NE(window_, 0u);
  }
  void TearDown() override { close_display(); }
  // Fills a box with PALETTEINDEX(entry) of the window and reads it back.
  Rgb draw_entry(int32_t entry, int32_t x = 0) {
    platform::Display& d = *screen_state().display;
    d.client_canvas(window_)->fill_rect(Rect::from_xywh(x, 0, 10, 10), windows_color(window_, entry));
    d.flush();
    const platform::Rect client = *d.client_rect(window_);
    auto s = d.read_screen(Rect::from_xywh(client.left + x + 5, client.top + 5, 1, 1));
    return s ? s->decode(s->pixel({0, 0})) : Rgb{1, 2, 3, 0};
  }
  platform::WindowId window_ = 0;
};

TEST_F(PaletteDisplay, EightBitsRealizeTheServerPaletteOntoStaticSlots) {
  open("-vga=640x480x8");
  EXPECT_TRUE(screen_state().palette_display);
  EXPECT_EQ(realize_palette(), 1);
  const WindowsPalette& w = windows_palette();
  EXPECT_EQ(w.entry_to_slot[0], 0);
  EXPECT_EQ(w.entry_to_slot[9], 249);
  EXPECT_EQ(w.entry_to_slot[15], 255);
  EXPECT_GE(w.log_count, kFixedColors);
  // Each standard entry that has a slot names it explicitly from now on.
  for (int i = 1; i < 16; ++i) {
    const auto c = fixed_color(i);
    set_palette_entry(i, c[0], c[1], c[2]);
    ASSERT_GE(w.entry_to_slot[i], 0) << i;
    EXPECT_EQ(w.log[i], (platform::PaletteEntry{uint8_t(w.entry_to_slot[i]), 0, 0, platform::kPcExplicit})) << i;
  }
  EXPECT_EQ(w.log[0], (platform::PaletteEntry{0, 0, 0, 0}));
}

TEST_F(PaletteDisplay, EightBitsDrawServerColoursThroughTheirSlots) {
  open("-vga=640x480x8");
  EXPECT_EQ(draw_entry(9), (Rgb{255, 0, 0}));
  EXPECT_EQ(draw_entry(1, 20), (Rgb{191, 0, 0}));   // a slot of its own
  EXPECT_EQ(draw_entry(35, 40), (Rgb{210, 208, 200}));
}

TEST_F(PaletteDisplay, NewEntriesGetShadesAndReservedOnesAnimate) {
  open("-vga=640x480x8");
  windows_palette().animation = true;
  const int32_t e = alloc_palette_entry(10, 120, 230);
  ASSERT_GE(e, kFixedColors);
  EXPECT_EQ(server_palette().shade_dark[e], find_palette_rgb(7, 90, 172, 0));
  EXPECT_EQ(server_palette().shade_light[e], find_palette_rgb(193, 221, 248, 0));
  EXPECT_EQ(server_palette().shade_dim[e], find_palette_rgb(8, 105, 201, 0));
  EXPECT_EQ(windows_palette().log[e].flags, platform::kPcReserved);
  EXPECT_EQ(realize_palette(), 1);
  EXPECT_EQ(draw_entry(e), (Rgb{10, 120, 230}));
  EXPECT_EQ(animate_palette_entry(e, 1, 2, 3), 1);
  const platform::Rect client = *screen_state().display->client_rect(window_);
  auto s = screen_state().display->read_screen(Rect::from_xywh(client.left + 5, client.top + 5, 1, 1));
  EXPECT_EQ(s->decode(s->pixel({0, 0})), (Rgb{1, 2, 3}));
  EXPECT_EQ(animate_palette_entry(-1, 0, 0, 0), -1);
  EXPECT_EQ(animate_palette_entry(256, 0, 0, 0), 0);
}

TEST_F(PaletteDisplay, TrueColourKeepsOnlyTheServerPalette) {
  open("-vga=800x600");
  EXPECT_EQ(realize_palette(), 0);
  EXPECT_FALSE(screen_state().palette_display);
  EXPECT_EQ(draw_entry(35), (Rgb{210, 208, 200}));
  // A packed colour is its own RGB: green with the library's marker byte.
  platform::Display& d = *screen_state().display;
  d.client_canvas(window_)->fill_rect(Rect::from_xywh(0, 0, 10, 10), windows_color(window_, 0x00FF0080));
  d.flush();
  const platform::Rect client = *d.client_rect(window_);
  auto s = d.read_screen(Rect::from_xywh(client.left + 5, client.top + 5, 1, 1));
  EXPECT_EQ(s->decode(s->pixel({0, 0})), (Rgb{0, 255, 0}));
}

TEST_F(PaletteDisplay, MatchingSharesNearColoursUntilThePaletteIsFull) {
  open("-vga=800x600");
  const int32_t first = match_palette_color(201, 99, 50, 0);
  ASSERT_GE(first, kFixedColors);
  EXPECT_EQ(match_palette_color(200, 100, 50, 1), first);
  EXPECT_EQ(server_palette().use_counts[first], 2);
  for (int i = 16; i < 256; ++i)
    if (!server_palette().use_counts[i]) {
      ASSERT_GE(match_palette_color(2 * i % 256, 77, 1, 0), 0);
    }
  EXPECT_EQ(match_palette_color(3, 250, 250, 1), -1);
}

}  // namespace
}  // namespace qe
