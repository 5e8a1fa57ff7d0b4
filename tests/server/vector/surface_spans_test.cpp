// Spans, rectangle fills and rectangle outlines of software surfaces.
#include <cstring>

#include "server/vector/lines.h"

#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

class Spans : public RasterTest {};

// Columns of row y that differ from `blank`.
std::vector<int32_t> lit(TestSurface& s, int32_t y, uint32_t blank = 0) {
  std::vector<int32_t> xs;
  for (int32_t x = 0; x < s.d.width; ++x)
    if (s.pixel(x, y) != blank) xs.push_back(x);
  return xs;
}

std::vector<int32_t> range(int32_t a, int32_t b) {
  std::vector<int32_t> v;
  for (int32_t i = a; i <= b; ++i) v.push_back(i);
  return v;
}

TEST_F(Spans, ClipCutsSpansAtEveryDepth) {
  struct Case {
    const char* name;
    int32_t x, length;
    std::vector<int32_t> want;
  } cases[] = {
      {"inside", 3, 4, range(3, 6)},
      {"left of the clip, not reaching it", -5, 6, {}},
      {"left of the clip, reaching in", -5, 8, range(2, 2)},
      {"across the whole clip", -100, 1000, range(2, 9)},
      {"right of the clip", 10, 5, {}},
      {"length 0", 4, 0, {}},
      {"negative length", 4, -3, {}},
  };
  for (int bits : {8, 16, 24, 32})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(bits));
      TestSurface s(bits, 12, 3);
      s.d.clip_x0 = 2, s.d.clip_x1 = 9;
      surface_span(&s.d, 1, c.x, 9, c.length);
      EXPECT_EQ(lit(s, 1), c.want);
      EXPECT_TRUE(lit(s, 0).empty());
      EXPECT_TRUE(lit(s, 2).empty());
    }
}

TEST_F(Spans, RowsOutsideTheClipOrSurfaceDrawNothing) {
  TestSurface s(32, 8, 4);
  s.d.clip_y0 = 1, s.d.clip_y1 = 2;
  surface_span(&s.d, 0, 0, rgb(1, 1, 1), 8);
  surface_span(&s.d, 3, 0, rgb(1, 1, 1), 8);
  s.d.clip_on = 0;
  surface_span(&s.d, -1, 0, rgb(1, 1, 1), 8);
  surface_span(&s.d, 4, 0, rgb(1, 1, 1), 8);
  surface_span(&s.d, 1 << 30, -(1 << 30), rgb(1, 1, 1), 1 << 30);
  EXPECT_EQ(s.changed_pixels(), 0);
  EXPECT_TRUE(s.guard_intact());
}

TEST_F(Spans, PastTheBufferEnd32BitIsShortenedAnd16BitDropped) {
  TestSurface s32(32, 8, 2);
  s32.d.pixels_size = 8 * 4 + 3 * 4;  // row 1 holds three pixels only
  surface_span(&s32.d, 1, 0, rgb(9, 9, 9), 8);
  EXPECT_EQ(lit(s32, 1), range(0, 2));
  EXPECT_TRUE(s32.guard_intact());
  EXPECT_EQ(s32.buffer[8 * 4 + 3 * 4], 0);

  TestSurface s16(16, 8, 2);
  s16.d.pixels_size = 16 + 6;
  surface_span(&s16.d, 1, 0, rgb(9, 9, 9), 8);
  EXPECT_TRUE(lit(s16, 1).empty());
  surface_span(&s16.d, 1, 0, rgb(255, 255, 255), 3);  // fits
  EXPECT_EQ(lit(s16, 1), range(0, 2));
}

TEST_F(Spans, RowsNamedOutsideTheBufferAreNotWritten) {
  for (int bits : {8, 16, 24, 32}) {
    TestSurface s(bits, 8, 3);
    s.d.rows[0] = -int64_t(1) << 40;
    s.d.rows[2] = int64_t(1) << 40;
    s.d.rows[1] = -4;  // starts just before the buffer
    for (int16_t mode : {kModeCopy, kModeXor, kModeAlpha, kModeAnd, kModeXorAlways}) {
      s.d.draw_mode = mode;
      s.d.alpha = 128;
      for (int32_t y = 0; y < 3; ++y) surface_span(&s.d, y, 0, rgb(1, 2, 3), 8);
    }
    EXPECT_TRUE(s.guard_intact()) << bits;
  }
}

TEST_F(Spans, MaskForcesBlendingAndZeroBytesLeavePixels) {
  TestSurface s(32, 6, 3);
  s.fill32(bgra(0, 0, 0, 255));
  uint8_t row[4] = {255, 0, 128, 255};
  uint8_t* rows[1] = {row};
  coverage_mask m{1, 4, 1, 1, rows};
  s.d.clip_region = &m;
  s.d.alpha = 255;
  s.d.draw_mode = kModeCopy;
  surface_span(&s.d, 1, 0, rgb(200, 200, 200), 6);
  EXPECT_EQ(s.px32(0, 1), bgra(0, 0, 0, 255));  // outside the mask
  EXPECT_EQ(s.px32(1, 1), bgra(199, 199, 199, 255));
  EXPECT_EQ(s.px32(2, 1), bgra(0, 0, 0, 255));  // mask 0
  EXPECT_EQ(s.px32(3, 1), bgra(100, 100, 100, 255));
  EXPECT_EQ(s.px32(5, 1), bgra(0, 0, 0, 255));
  surface_span(&s.d, 0, 0, rgb(200, 200, 200), 6);  // row outside the mask
  EXPECT_EQ(s.px32(1, 0), bgra(0, 0, 0, 255));
}

TEST_F(Spans, DestinationAlphaOnTransparentPixels) {
  TestSurface s(32, 4, 2);
  dest_alpha_mode = true;
  s.d.draw_mode = kModeAlpha;
  s.d.alpha = 200;
  surface_span(&s.d, 0, 0, rgb(10, 20, 30), 2);
  EXPECT_EQ(s.px32(0, 0), bgra(10, 20, 30, 200));
  uint8_t row[4] = {255, 100, 0, 51};
  uint8_t* rows[1] = {row};
  coverage_mask m{0, 3, 1, 1, rows};
  s.d.clip_region = &m;
  alpha_marker_mode = true;
  surface_span(&s.d, 1, 0, rgb(10, 20, 30), 4);
  EXPECT_EQ(s.px32(0, 1), bgra(10, 20, 30, 201));
  EXPECT_EQ(s.px32(1, 1), bgra(10, 20, 30, 78 | 1));  // 200 x 100 / 255
  EXPECT_EQ(s.px32(2, 1), 0u);
  EXPECT_EQ(s.px32(3, 1), bgra(10, 20, 30, 40 | 1));
  // Over an opaque pixel the alpha stays opaque and the colour blends.
  s.d.clip_region = nullptr;
  s.fill32(bgra(0, 0, 0, 255));
  alpha_marker_mode = false;
  surface_span(&s.d, 0, 0, rgb(255, 255, 255), 1);
  EXPECT_EQ(s.px32(0, 0) >> 24, 255u - 1);
  EXPECT_NEAR(double(s.px32(0, 0) & 0xFF), 200.0, 2.0);
}

TEST_F(Spans, CopyAndXorWordsAndTheAlphaPlane) {
  TestSurface s(32, 5, 1);
  uint8_t plane[5] = {};
  uint8_t* rows[1] = {plane};
  s.d.mask_rows = rows;
  draw_alpha = 90;
  surface_span(&s.d, 0, 1, rgb(1, 2, 3), 3);
  EXPECT_EQ(s.px32(1, 0), bgra(1, 2, 3, 90));
  EXPECT_EQ(plane[0], 0);
  EXPECT_EQ(plane[3], 90);
  s.d.draw_mode = kModeXor;
  surface_span(&s.d, 0, 0, rgb(1, 2, 3), 5);
  EXPECT_EQ(s.px32(1, 0), bgra(0, 0, 0, 90));
  EXPECT_EQ(s.px32(0, 0), bgra(1, 2, 3, 0));
  s.d.mask_rows = nullptr;
}

TEST_F(Spans, SixteenBitHeadPairsAndTailBlend) {
  // Start on an odd pixel so that head, pairs and tail are all taken.
  TestSurface s(16, 8, 1);
  for (int32_t x = 0; x < 8; ++x) {
    const uint16_t v = 0xF800;
    std::memcpy(s.at(x, 0), &v, 2);
  }
  s.d.draw_mode = kModeAlpha;
  s.d.alpha = 255;
  surface_span(&s.d, 0, 1, rgb(0, 0, 255), 6);
  EXPECT_EQ(s.px16(0, 0), 0xF800);
  for (int32_t x = 1; x <= 6; ++x) EXPECT_EQ(s.px16(x, 0), 0x001F) << x;  // 255 x 255 / 256 = 254
  EXPECT_EQ(s.px16(7, 0), 0xF800);
  s.d.draw_mode = kModeCopy;
  surface_span(&s.d, 0, 1, rgb(0, 255, 0), 5);
  for (int32_t x = 1; x <= 5; ++x) EXPECT_EQ(s.px16(x, 0), 0x07E0) << x;
  s.d.draw_mode = kModeXor;
  surface_span(&s.d, 0, 0, rgb(0, 255, 0), 8);
  EXPECT_EQ(s.px16(3, 0), 0);
  EXPECT_EQ(s.px16(0, 0), 0xFFE0);
}

TEST_F(Spans, TwentyFourBitGroupsAndSinglePixels) {
  for (int32_t start : {0, 1, 2, 3}) {
    TestSurface s(24, 16, 1);
    s.d.draw_mode = kModeCopy;
    surface_span(&s.d, 0, start, rgb(0x11, 0x22, 0x33), 7);
    EXPECT_EQ(lit(s, 0), range(start, start + 6)) << start;
    for (int32_t x = start; x < start + 7; ++x) EXPECT_EQ(s.px24(x, 0), 0x112233u);
    s.d.draw_mode = kModeXor;
    surface_span(&s.d, 0, start, rgb(0x11, 0x22, 0x33), 7);
    EXPECT_TRUE(lit(s, 0).empty());
  }
  // The pattern follows the colour and, for an index, the palette entry.
  TestSurface s(24, 8, 1);
  surface_span(&s.d, 0, 0, 9, 8);
  EXPECT_EQ(s.px24(5, 0), 0xFF0000u);
  const auto saved = server_palette().entries[9];
  server_palette().entries[9][0] = 0x44;
  surface_span(&s.d, 0, 0, 9, 8);
  EXPECT_EQ(s.px24(5, 0), 0xFF0044u);
  server_palette().entries[9] = saved;
  // Opacity applies, the mask does not.
  s.d.draw_mode = kModeAlpha;
  s.d.alpha = 128;
  uint8_t row[8] = {};
  uint8_t* rows[1] = {row};
  coverage_mask m{0, 7, 0, 0, rows};
  s.d.clip_region = &m;
  surface_span(&s.d, 0, 0, rgb(0, 0, 0), 8);
  EXPECT_EQ(s.px24(5, 0), 0x7E0021u);  // 127 x 255 / 256, 127 x 0x44 / 256
  s.d.clip_region = nullptr;
}

TEST_F(Spans, AndAndOrModesByDepth) {
  struct Case {
    int bits;
    int16_t mode;
    uint32_t before, after;
  } cases[] = {
      {16, kModeAnd, 0xFFFF, 0x07E0}, {16, kModeOr, 0xFFFF, 0x07E0}, {8, kModeAnd, 0x0F, 0x42},
      {8, kModeOr, 0x0F, 0x42},       {24, kModeAnd, 0x123456, 0x123456}, {32, kModeOr, 0x80123456, 0x80123456},
  };
  for (const Case& c : cases) {
    TestSurface s(c.bits, 4, 1);
    std::memcpy(s.at(1, 0), &c.before, size_t(s.d.bytes_per_pixel));
    s.d.draw_mode = c.mode;
    surface_span(&s.d, 0, 1, c.bits == 8 ? 0x42 : rgb(0, 255, 0), 1);
    EXPECT_EQ(s.pixel(1, 0), c.after) << c.bits << " " << c.mode;
  }
}

TEST_F(Spans, HighModesTakeTheBytePath) {
  TestSurface s(32, 4, 1);
  s.d.draw_mode = kModeXorAlways;
  surface_span(&s.d, 0, 1, 0x0F, 2);
  EXPECT_EQ(s.buffer[0], 0);
  EXPECT_EQ(s.buffer[1], 0x0F);
  EXPECT_EQ(s.buffer[2], 0x0F);
  EXPECT_EQ(s.buffer[3], 0);
}

TEST_F(Spans, FillRectNormalisesClipsAndGrowsTheChangedBox) {
  struct Case {
    const char* name;
    int32_t x, y, w, h;
    int32_t want_x0, want_x1, want_y0, want_y1;  // want_x0 > want_x1: nothing
  } cases[] = {
      {"w = -3 at x = 10", 10, 2, -3, 1, 8, 10, 2, 2},
      {"h = -2", 1, 3, 2, -2, 1, 2, 2, 3},
      {"cut by the clip", -5, -5, 100, 100, 1, 14, 1, 8},
      {"far off", 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1, 0, 0, 0},
      {"far negative", -(1 << 30), 3, -(1 << 30), 2, 1, 0, 0, 0},
      {"huge around", -(1 << 30), -(1 << 30), 0x7FFFFFFF, 0x7FFFFFFF, 1, 14, 1, 8},
      {"empty", 3, 3, 0, 5, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface s(32, 16, 10);
    s.d.clip_x0 = 1, s.d.clip_y0 = 1, s.d.clip_x1 = 14, s.d.clip_y1 = 8;
    bounding_box box{1000, -1000, 1000, -1000};
    s.d.changed_box = &box;
    EXPECT_EQ(surface_fill_rect(&s.d, c.x, c.y, c.w, c.h, rgb(5, 5, 5)), 0);
    int count = 0;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const bool in = x >= c.want_x0 && x <= c.want_x1 && y >= c.want_y0 && y <= c.want_y1;
        count += s.px32(x, y) != 0;
        EXPECT_EQ(s.px32(x, y) != 0, in) << x << "," << y;
      }
    if (c.want_x0 <= c.want_x1 && c.w > 0 && c.w < 1000) {
      EXPECT_LE(box.x0, c.want_x0);
      EXPECT_GE(box.x1, c.want_x1);
    }
    EXPECT_TRUE(s.guard_intact());
  }
}

TEST_F(Spans, FillRectInPixelListModeRecords) {
  TestSurface s(32, 8, 8);
  s.d.draw_mode = kModePixelList;
  surface_fill_rect(&s.d, 2, 3, 2, 2, 255);
  EXPECT_EQ(s.changed_pixels(), 0);
  ASSERT_EQ(pixel_list.count, 4);
  const int32_t want[4][2] = {{2, 3}, {3, 3}, {2, 4}, {3, 4}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pixel_list.entries[i].x, want[i][0]);
    EXPECT_EQ(pixel_list.entries[i].y, want[i][1]);
    EXPECT_EQ(pixel_list.entries[i].colour, 15);
  }
}

TEST_F(Spans, WideRectOutlinesAreNestedOnePixelOutlines) {
  TestSurface s(32, 30, 30);
  s.d.color = int32_t(rgb(1, 2, 3));
  s.d.line_width = 3;
  s.d.line_style = 0x2000;
  surface_rect(&s.d, 10, 10, 5, 4);
  EXPECT_EQ(s.d.line_width, 3);
  // Outlines (9, 9, 8, 7), (10, 10, 6, 5) and (11, 11, 4, 3): everything from 9..16 x
  // 9..15 except the inside of the last one.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const bool in = x >= 9 && x <= 16 && y >= 9 && y <= 15 && !(x == 12 && y == 12) && !(x == 13 && y == 12);
      EXPECT_EQ(s.px32(x, y) != 0, in) << x << "," << y;
    }
}

TEST_F(Spans, ThinRectsAreLinesWithoutTheirEnd) {
  TestSurface s(32, 20, 20);
  s.d.color = int32_t(rgb(1, 2, 3));
  s.d.line_width = 1;
  surface_rect(&s.d, 5, 6, 1, 4);   // (5, 6)-(5, 9): rows 6..8
  surface_rect(&s.d, 5, 2, -3, 1);  // (3, 2)-(5, 2): columns 3..4
  surface_rect(&s.d, 5, 6, 0, 9);
  EXPECT_EQ(s.changed_pixels(), 5);
  EXPECT_NE(s.px32(5, 8), 0u);
  EXPECT_EQ(s.px32(5, 9), 0u);
  EXPECT_NE(s.px32(3, 2), 0u);
  EXPECT_EQ(s.px32(5, 2), 0u);
}

}  // namespace
}  // namespace qe::test
