// Images of palette indices put onto a window: which colour table their
// pixels go through, on a true-colour and on the 8-bit palette display.
#include "server/win32/put_pixels.h"

#include <gtest/gtest.h>

#include <string>

#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/windows.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

using platform::Rgb;

class PutPixels : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const std::string vga = "-vga=640x480x" + std::to_string(GetParam());
    const char* argv[] = {"Sarvint9", "-ram", vga.c_str()};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    window_ = OpenWindow(0, 0, 100, 100, 0, kModeNormal, nullptr, 0);
    ASSERT_EQ(select_window_dc(window_), 1);
  }
  void TearDown() override {
    if (screen_state().display) close_display();
  }
  Rgb screen(int32_t x, int32_t y) {
    platform::Display& d = *screen_state().display;
    d.flush();
    const platform::Rect client = *d.client_rect(window_);
    auto s = d.read_screen(platform::Rect::from_xywh(client.left + x, client.top + 99 - y, 1, 1));
    Rgb c = s->decode(s->pixel({0, 0}));
    c.a = 255;
    return c;
  }
  static Rgb entry(int32_t i) {
    const auto& e = server_palette().entries[size_t(i)];
    return Rgb{e[2], e[1], e[0]};
  }
  platform::WindowId window_ = 0;
};

TEST_P(PutPixels, ColourTablesByDepthAndDisplay) {
  const bool palette = GetParam() == 8;
  // An entry allocated and freed again keeps its colour in the table but is
  // past the palette display's colour table.
  const int32_t kept = alloc_palette_entry(120, 80, 40);
  ASSERT_GE(kept, kFixedColors);
  const int32_t freed = alloc_palette_entry(40, 80, 120);
  ASSERT_GT(freed, kept);
  ASSERT_EQ(free_palette_entry(freed), freed);
  realize_palette();  // as the colour commands do

  uint8_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = uint8_t(i);
  map[9] = 12;  // red shows blue through the map
  struct Case {
    const char* name;
    int32_t bits, pixel;
    const uint8_t* colour_map;
    Rgb on_true_colour, on_palette;
  } cases[] = {
      {"8 bits through the map", 8, 9, map, entry(12), entry(12)},
      {"8 bits without a map", 8, 9, nullptr, entry(9), entry(9)},
      {"an entry allocated since the fixed ones", 8, kept, nullptr, entry(kept), entry(kept)},
      {"a freed entry past the table", 8, freed, nullptr, Rgb{40, 80, 120}, entry(0)},
      {"4 bits: the first 16 colours, no map", 4, 9, map, entry(9), entry(9)},
      {"4 bits: a value past 16", 4, 40, map, entry(0), entry(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t pixels[4] = {uint8_t(c.pixel), uint8_t(c.pixel), uint8_t(c.pixel), uint8_t(c.pixel)};
    put_pixels(10, 10, 0, 0, 2, 2, 2, 2, pixels, c.bits, c.colour_map);
    EXPECT_EQ(screen(10, 10), palette ? c.on_palette : c.on_true_colour);
    EXPECT_EQ(screen(11, 11), palette ? c.on_palette : c.on_true_colour);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, PutPixels, ::testing::Values(32, 8),
                         [](const auto& info) { return "depth" + std::to_string(info.param); });

}  // namespace
}  // namespace qe
