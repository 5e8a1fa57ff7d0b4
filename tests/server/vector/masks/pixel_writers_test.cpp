// Single pixels from colour bytes and the place of an edge inside its cell.
#include "server/render/draw_state.h"
#include "server/vector/masks/pixel_writers.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

using PixelWriters = RasterTest;

TEST_F(PixelWriters, CellSubpixelYByKind) {
  struct Case {
    uint8_t kind, coverage;
    int32_t want;
  } cases[] = {{0, 200, 3 * 256 + 128},    {kPartnerRight, 10, 3 * 256 + 128}, {kPartnerLeft, 10, 3 * 256 + 128},
               {kPartnerBelow, 200, 3 * 256 + 183}, {kPartnerAbove, 200, 3 * 256 + 72}, {0x30, 99, 3 * 256}};
  for (const Case& c : cases) {
    edge_cell e{};
    e.y = 3, e.kind = c.kind, e.coverage = c.coverage;
    EXPECT_EQ(cell_subpixel_y(e), c.want) << int(c.kind);
  }
}

TEST_F(PixelWriters, PixelValuePerDepth) {
  const uint8_t colour[3] = {0x10, 0x80, 0xF0};  // blue, green, red
  draw_alpha = 0x44;
  TestSurface s32(32, 2, 2), s24(24, 2, 2), s16(16, 2, 2), s8(8, 2, 2);
  uint8_t out[4] = {};
  EXPECT_EQ(pixel_value(&s32.d, out, colour), 4);
  EXPECT_EQ(out[0], 0x10); EXPECT_EQ(out[2], 0xF0); EXPECT_EQ(out[3], 0x44);
  EXPECT_EQ(pixel_value(&s24.d, out, colour), 3);
  EXPECT_EQ(pixel_value(&s16.d, out, colour), 2);
  EXPECT_EQ(out[0] | out[1] << 8, (0xF0 >> 3) << 11 | (0x80 >> 2) << 5 | (0x10 >> 3));
  EXPECT_EQ(pixel_value(&s8.d, out, colour), 0);
}

TEST_F(PixelWriters, PutPixel32) {
  const uint8_t colour[3] = {200, 100, 50};
  {
    TestSurface s(32, 4, 4);
    put_pixel32(&s.d, s.d.pixels + s.d.pixels_size, colour);  // just past the buffer
    put_pixel32(&s.d, s.d.pixels - 4, colour);
    EXPECT_EQ(s.buffer[size_t(s.d.pixels_size)], TestSurface::kGuardByte);
    put_pixel32(&s.d, s.at(1, 1), colour);
    EXPECT_EQ(s.px32(1, 1), 0xFF3264C8u) << "copied, with the current alpha";
  }
  {
    TestSurface s(24, 4, 4);
    put_pixel32(&s.d, s.at(1, 1), colour);
    EXPECT_EQ(s.px24(1, 1), 0u) << "24-bit surfaces are left alone";
  }
  {
    // Mode 4 with 128 mixes old and new by the blend table where the old alpha is not 0.
    TestSurface s(32, 4, 4);
    s.d.draw_mode = kModeAlpha, s.d.alpha = 128;
    const uint32_t old = 0xFF000000u;
    std::memcpy(s.at(0, 0), &old, 4);
    put_pixel32(&s.d, s.at(0, 0), colour);
    const auto& t = blend_table();
    EXPECT_EQ(s.at(0, 0)[0], t[127][0] + t[128][200]);
    EXPECT_EQ(s.at(0, 0)[2], t[127][0] + t[128][50]);
    put_pixel32(&s.d, s.at(1, 0), colour);
    EXPECT_EQ(s.at(1, 0)[0], 200) << "no alpha below: copied";
    // Alpha channel and marker on: old + (255 - old) x v / 255, lowest bit set.
    dest_alpha_mode = true, alpha_marker_mode = true;
    s.at(2, 0)[3] = 100;
    put_pixel32(&s.d, s.at(2, 0), colour);
    EXPECT_EQ(s.at(2, 0)[3], (100 + 155 * 128 / 255) | 1);
  }
}

}  // namespace
}  // namespace qe::test
