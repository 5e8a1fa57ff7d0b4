// Icon conversion: zoomed extents, the stipple, rows narrower than a mask
// group, the gradient, the 32-bit icon picture and the opaque box.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "library/images/icon.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/pictures/icon_convert.h"
#include "server/render/pictures/stretch_image.h"
#include "server/render/server_palette.h"

namespace qe::test {
namespace {

class IconConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_server_palette(32);
    for (int i = 0; i < 16; ++i) icon_color_map()[size_t(i)] = uint8_t(i);
    forget_icon_conversion();
  }
  void TearDown() override {
    icon_stipple = 0;
    for (int f : {kFlagSmoothIcons, kFlagAlternativeColors, kFlagGradient, kFlagDoubleGradient, kFlagSmoothScaling})
      clear_state_flag(f);
  }
  // 32 x 32 4-bit pixels in 8 x 8 blocks of colours 0..15.
  static int32_t block_colour(int32_t x, int32_t y) { return (x / 8 + 4 * (y / 8)) % 16; }
  static std::vector<uint8_t> block_icon() {
    std::vector<uint8_t> p(512);
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) p[size_t(y * 16 + x / 2)] |= uint8_t(block_colour(x, y) << ((x & 1) ? 0 : 4));
    return p;
  }
  static std::array<uint8_t, 3> rgb_of(int32_t index) {
    const uint32_t e = palette_entry(index);
    return {uint8_t(e), uint8_t(e >> 8), uint8_t(e >> 16)};
  }
};

TEST_F(IconConvert, ZoomGivesTheExtentInEveryTarget) {
  const std::vector<uint8_t> pixels = block_icon();
  const std::vector<uint8_t> opaque(128, 0);
  struct Case {
    int32_t zoom, extent;
  } cases[] = {{2, 64}, {-2, 16}, {-1, 32}, {0, 32}, {3, 96}};
  for (const Case& c : cases)
    for (int32_t target : {8, 24, 32}) {
      SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " target " << target);
      uint8_t* out = convert_pixels(32, 32, c.zoom, c.zoom, 0, pixels.data(), opaque.data(), 4, target, nullptr);
      ASSERT_NE(out, nullptr);
      const int32_t n = target / 8, bpl = row_bytes(c.extent, target);
      for (int32_t y = 0; y < c.extent; ++y)
        for (int32_t x = 0; x < c.extent; ++x) {
          const int32_t want = block_colour(x * 32 / c.extent, y * 32 / c.extent);
          const uint8_t* p = out + y * bpl + x * n;
          if (target == 8) ASSERT_EQ(*p, want) << x << "," << y;
          else ASSERT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}), rgb_of(want)) << x << "," << y;
        }
      mem_free(out);
    }
}

TEST_F(IconConvert, StippleShowsColour14OnTheChequerboard) {
  std::vector<uint8_t> pixels(4 * 4, 0x11);  // 8 x 4 pixels of colour 1
  const std::vector<uint8_t> opaque(4, 0);
  icon_stipple = 1;
  uint8_t* out = convert_pixels(8, 4, 1, 1, 0, pixels.data(), opaque.data(), 4, 8, nullptr);
  ASSERT_NE(out, nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(out[y * 8 + x], (x + y) % 2 == 0 ? kStippleColor : 1) << x << "," << y;
  mem_free(out);
}

TEST_F(IconConvert, NarrowRowsWriteOnlyTheirOwnPixels) {
  // 5 pixels a row: the mask's group of 8 must not spill into the padding.
  std::vector<uint8_t> pixels(4 * 2, 0x22);
  const uint8_t mask[2] = {0b00100, 0b00000};  // pixel 2 of row 0 transparent
  for (int32_t target : {8, 24, 32}) {
    SCOPED_TRACE(target);
    const int32_t n = target / 8, bpl = row_bytes(5, target);
    std::vector<uint8_t> out(1024, 0xaa);
    ASSERT_EQ(convert_pixels(5, 2, 1, 1, 7, pixels.data(), mask, 4, target, out.data()), out.data());
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 5; ++x) {
        const int32_t want = (y == 0 && x == 2) ? 7 : 2;
        if (target == 8) EXPECT_EQ(out[size_t(y * bpl + x)], want);
        else EXPECT_EQ(out[size_t(y * bpl + x * n + 2)], rgb_of(want)[2]);
      }
      for (int32_t b = 5 * n; b < bpl; ++b) EXPECT_EQ(out[size_t(y * bpl + b)], 0xaa) << "padding " << b;
    }
  }
}

TEST_F(IconConvert, AlternativeColoursAndSourcesWithoutMask) {
  std::vector<uint8_t> pixels(4, 0x45);  // colours 4, 5, 4, 5
  const std::vector<uint8_t> opaque(1, 0);
  set_state_flag(kFlagAlternativeColors);
  uint8_t* out = convert_pixels(4, 1, 1, 1, 0, pixels.data(), opaque.data(), 4, 8, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ((std::vector<uint8_t>(out, out + 4)), (std::vector<uint8_t>{137, 33, 137, 33}));
  mem_free(out);
  // Without a mask 4-bit pixels come out as their raw colour numbers.
  out = convert_pixels(4, 1, 1, 1, 0, pixels.data(), nullptr, 4, 8, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ((std::vector<uint8_t>(out, out + 4)), (std::vector<uint8_t>{4, 5, 4, 5}));
  mem_free(out);
}

TEST_F(IconConvert, ClearPixelsOf32BitSourcesShowTheBackground) {
  const uint8_t pixels[8] = {1, 2, 3, 0, 4, 5, 6, 7};  // clear, then alpha 7
  const uint32_t e = palette_entry(4);
  const std::vector<uint8_t> four = {uint8_t(e), uint8_t(e >> 8), uint8_t(e >> 16), 255};
  struct Case {
    int32_t background, zoom;
    std::vector<uint8_t> first;
  } cases[] = {{4, 1, four}, {4, 2, four}, {253, 1, {1, 2, 3, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.background << " zoom " << c.zoom);
    uint8_t* out = convert_pixels(2, 1, c.zoom, 1, c.background, pixels, nullptr, 32, 32, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), c.first);
    EXPECT_EQ((std::vector<uint8_t>(out + 4 * c.zoom, out + 4 * c.zoom + 4)), (std::vector<uint8_t>{4, 5, 6, 7}));
    mem_free(out);
  }
}

TEST_F(IconConvert, GradientShadesByRowAndColumn) {
  struct Case {
    int32_t index, row, column;
    bool twice;
    int32_t g;  // what each channel is raised by
  } cases[] = {
      {0, 19, 12, false, 48},      // 32 + 32 / 2
      {0, 19, 12, true, 96},       // doubled
      {15, 0, 31, false, -92},     // -40 + -40 / 2, then - 32
      {7, 10, 21, false, 0},       // 0 + 0 / 2
      {2, 19, 12, false, 40},      // 48 - 32 + 24
      {9, 0, 0, false, -86},       // -40 + 8 / 2 = -36; -36 - 32 - 18
      {12, 40, -3, false, -14},    // outside the table: row 31, column 0; 12 - 32 + 6
  };
  set_state_flag(kFlagGradient);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " @" << c.row << "," << c.column);
    state_flag(kFlagDoubleGradient, c.twice ? 1 : 0);
    uint8_t out[4];
    icon_pixel_rgba(c.index, c.row, c.column, out);
    const auto base = rgb_of(c.index);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(out[ch], std::clamp(base[size_t(ch)] + c.g, 0, 255));
    EXPECT_EQ(out[3], 255);
  }
}

TEST_F(IconConvert, Bitmap32HeaderMatchesAHandMadeImage) {
  const uint8_t pixels[4] = {0x1f, 0, 0, 0};  // colour 1, colour 15
  const uint8_t mask[1] = {0b10};             // the second pixel transparent
  uint8_t* bmp = icon_bitmap32(mask, pixels, 2, 1, 4);
  ASSERT_NE(bmp, nullptr);
  const auto one = rgb_of(1), four = rgb_of(4);
  const std::vector<uint8_t> want = {'B', 'M', 64, 0, 0, 0, 0, 0, 0, 0, 56, 0, 0, 0,
                                     40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0,  // spare
                                     one[0], one[1], one[2], 255, four[0], four[1], four[2], 255};
  EXPECT_EQ(std::vector<uint8_t>(bmp, bmp + want.size()), want);
  mem_free(bmp);
  // A background that is no palette index leaves transparent pixels clear.
  bmp = icon_bitmap32(mask, pixels, 2, 1, 0x01020300);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ((std::vector<uint8_t>(bmp + 60, bmp + 64)), (std::vector<uint8_t>{0, 0, 0, 0}));
  mem_free(bmp);
}

TEST_F(IconConvert, GreyBackgroundsStepBy8OnA16BitDisplay) {
  reset_server_palette(32);
  set_palette_entry(200, 0x83, 0x83, 0x83);
  server_palette().depth = 16;
  const uint8_t pixels[4] = {};
  const uint8_t mask[1] = {1};
  uint8_t* bmp = icon_bitmap32(mask, pixels, 1, 1, 200);
  server_palette().depth = 32;
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ((std::vector<uint8_t>(bmp + 56, bmp + 60)), (std::vector<uint8_t>{0x80, 0x80, 0x80, 255}));
  mem_free(bmp);
}

TEST_F(IconConvert, MaskBoundsOfTheOpaqueArea) {
  struct Case {
    const char* name;
    int32_t x0, y0, w, h;  // opaque block, w 0 for none
    std::array<int32_t, 4> want;
  } cases[] = {
      {"all transparent", 0, 0, 0, 0, {32, 32, -31, -31}},
      {"12 x 12", 10, 4, 12, 12, {10, 4, 12, 12}},
      {"whole icon", 0, 0, 32, 32, {0, 0, 32, 32}},
      {"one pixel", 31, 31, 1, 1, {31, 31, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    icon_image icon{};
    std::memset(icon.mask, 0xff, sizeof icon.mask);
    for (int32_t y = c.y0; y < c.y0 + c.h; ++y)
      for (int32_t x = c.x0; x < c.x0 + c.w; ++x) icon.mask[y * 4 + x / 8] &= uint8_t(~(1u << (x % 8)));
    int32_t got[4];
    EXPECT_EQ(icon_mask_bounds(reinterpret_cast<uint8_t*>(&icon), &got[0], &got[1], &got[2], &got[3]), c.want[3]);
    EXPECT_EQ((std::array<int32_t, 4>{got[0], got[1], got[2], got[3]}), c.want);
  }
}

TEST_F(IconConvert, SmoothIconModeHalvesAndRemembers) {
  set_state_flag(kFlagSmoothIcons);
  const std::vector<uint8_t> pixels = block_icon();
  const std::vector<uint8_t> opaque(128, 0);
  uint8_t* first = convert_pixels(32, 32, 1, 1, 0, pixels.data(), opaque.data(), 4, 32, nullptr);
  ASSERT_NE(first, nullptr);
  // 16 x 16 of averaged 2 x 2 groups: inside a block the colour itself, less
  // at most 1 a pass (each pixel counts 255/256).
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const auto want = rgb_of(block_colour(x * 2, y * 2));
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(first[(y * 16 + x) * 4 + ch], want[size_t(ch)], 2);
    }
  // The same icon again comes from the remembered conversion even when the
  // palette has changed since; with the stipple on it is converted anew.
  set_palette_entry(5, 50, 100, 200);
  uint8_t* again = convert_pixels(32, 32, 1, 1, 0, pixels.data(), opaque.data(), 4, 32, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::memcmp(first, again, 1024), 0);
  icon_stipple = 1;
  uint8_t* stippled = convert_pixels(32, 32, 1, 1, 0, pixels.data(), opaque.data(), 4, 32, nullptr);
  ASSERT_NE(stippled, nullptr);
  const uint8_t* block5 = stippled + (5 * 16 + 5) * 4;  // colour 5's block
  EXPECT_NEAR(block5[0], 200, 2);
  EXPECT_NEAR(block5[1], 100, 2);
  EXPECT_NEAR(block5[2], 50, 2);
  for (uint8_t* p : {first, again, stippled}) mem_free(p);
}

}  // namespace
}  // namespace qe::test
