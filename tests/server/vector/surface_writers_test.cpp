// Pixel writers of software surfaces in every depth and draw mode, preparation of a
// surface and the pixel list.
#include <cstring>

#include "server/vector/polyline.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

class PixelWriters : public RasterTest {};

// A one-pixel coverage mask over (1, 1).
struct OnePixelMask {
  uint8_t byte;
  uint8_t* row = &byte;
  coverage_mask mask{1, 1, 1, 1, &row};
};

struct WriterCase {
  const char* name;
  int bits;
  int16_t mode;
  int mask;  // -1: no mask
  uint32_t colour;
  uint32_t before;
  uint32_t after;
  int opacity = 0;
  bool dest_alpha = false;
  uint8_t transparency = 0;
};

TEST_F(PixelWriters, OnePixelByDepthModeAndCoverage) {
  const WriterCase cases[] = {
      {"8 copy index 128", 8, kModeCopy, -1, 0x80, 0, 128},
      {"8 copy packed red to its index", 8, kModeCopy, -1, rgb(255, 0, 0), 0, 9},
      {"8 xor", 8, kModeXor, -1, 0x0F, 0xF0, 0xFF},
      {"8 alpha while opaque stores", 8, kModeAlpha, -1, 7, 0, 7},
      {"8 alpha while transparent leaves", 8, kModeAlpha, -1, 7, 3, 3, 0, false, 10},
      {"8 and leaves", 8, kModeAnd, -1, 7, 3, 3},
      {"16 copy", 16, kModeCopy, -1, rgb(255, 0, 0), 0, 0xF800},
      {"16 coverage 129 writes", 16, kModeCopy, 129, rgb(0, 255, 0), 0, 0x07E0},
      {"16 coverage 128 skips", 16, kModeCopy, 128, rgb(0, 255, 0), 0, 0},
      {"16 xor", 16, kModeXor, -1, rgb(0, 0, 255), 0x001F, 0},
      {"16 alpha leaves", 16, kModeAlpha, -1, rgb(255, 255, 255), 0x1234, 0x1234, 255},
      {"24 copy", 24, kModeCopy, -1, rgb(1, 2, 3), 0, 0x010203},
      {"24 coverage 129 writes", 24, kModeCopy, 129, rgb(1, 2, 3), 0, 0x010203},
      {"24 coverage 128 skips", 24, kModeCopy, 128, rgb(1, 2, 3), 0, 0},
      {"24 xor", 24, kModeXor, -1, rgb(0xFF, 0, 0x0F), 0x0F0F0F, 0xF00F00},
      {"24 alpha half", 24, kModeAlpha, -1, rgb(200, 0, 0), 0x000064, 0x640031, 128},
      {"32 copy sets write alpha", 32, kModeCopy, -1, rgb(1, 2, 3), 0, bgra(1, 2, 3, 255)},
      {"32 coverage 129 writes", 32, kModeCopy, 129, rgb(1, 2, 3), 0, bgra(1, 2, 3, 255)},
      {"32 coverage 128 skips", 32, kModeCopy, 128, rgb(1, 2, 3), 0, 0},
      {"32 coverage 100 skips", 32, kModeCopy, 100, rgb(1, 2, 3), 0, 0},
      {"32 xor leaves alpha", 32, kModeXor, -1, rgb(0xFF, 0, 0), bgra(0x0F, 1, 2, 7), bgra(0xF0, 1, 2, 7)},
      {"32 alpha over opaque", 32, kModeAlpha, -1, rgb(255, 0, 0), bgra(0, 0, 0, 9), bgra(127, 0, 0, 255), 128},
      {"32 dest alpha onto transparent", 32, kModeAlpha, -1, rgb(10, 20, 30), bgra(99, 99, 99, 0),
       bgra(10, 20, 30, 128), 128, true},
      {"32 dest alpha onto half", 32, kModeAlpha, -1, rgb(255, 0, 0), bgra(0, 0, 0, 128), bgra(170, 0, 0, 192),
       128, true},
      {"32 and leaves", 32, kModeAnd, -1, rgb(255, 0, 0), bgra(1, 1, 1, 1), bgra(1, 1, 1, 1)},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface s(c.bits, 4, 4);
    OnePixelMask m;
    if (c.mask >= 0) {
      m.byte = uint8_t(c.mask);
      s.d.clip_region = &m.mask;
    }
    std::memcpy(s.at(1, 1), &c.before, size_t(s.d.bytes_per_pixel));
    s.d.alpha = int16_t(c.opacity);
    dest_alpha_mode = c.dest_alpha;
    draw_transparency = c.transparency;
    s.set_mode(c.mode);
    s.d.op_pixel(&s.d, 1, 1, c.colour);
    EXPECT_EQ(s.pixel(1, 1), c.after);
    EXPECT_EQ(s.pixel(2, 1), 0u);
    dest_alpha_mode = false;
    draw_transparency = 0;
  }
}

TEST_F(PixelWriters, TheTableChoosesByModeAndDepth) {
  struct Case {
    int bits;
    int row_mode;
    int16_t mode;
    pixel_op want;
  } cases[] = {
      {8, 1, kModeCopy, write_pixel_8},       {8, 0, kModeAlpha, write_pixel_8_word},
      {16, 1, kModeXor, write_pixel_16},      {15, 1, kModeCopy, write_pixel_16},
      {24, 1, kModeCopy, write_pixel_24},     {32, 1, kModeAlpha, write_pixel_32},
      {32, 1, kModeXorAlways, xor_pixel},     {16, 1, kModePixelList, record_pixel},
      {32, 1, 5, write_pixel_8},              {1, 1, kModeCopy, write_pixel_8},
  };
  for (const Case& c : cases) {
    TestSurface s(c.bits, 4, 4);
    s.d.row_mode = c.row_mode;
    s.set_mode(c.mode);
    EXPECT_EQ(s.d.op_pixel, c.want) << c.bits << " " << c.mode;
    EXPECT_EQ(current_pixel_routine, c.want);
  }
}

TEST_F(PixelWriters, WordWriterReplacesExactlyTheByteOfItsColumn) {
  for (int32_t x = 0; x < 8; ++x) {
    TestSurface s(8, 8, 2);
    s.d.row_mode = 0;
    std::memset(s.at(0, 0), 0x11, 8);
    s.set_mode(kModeCopy);
    s.d.op_pixel(&s.d, x, 0, 0x1FF);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(*s.at(i, 0), i == x ? 0xFF : 0x11) << x << " " << i;
    s.set_mode(kModeXor);
    s.d.op_pixel(&s.d, x, 0, 0xF0);
    EXPECT_EQ(*s.at(x, 0), 0x0F);
    s.set_mode(kModeAlpha);
    s.d.op_pixel(&s.d, x, 0, 0x55);
    EXPECT_EQ(*s.at(x, 0), 0x0F);
  }
}

TEST_F(PixelWriters, StampThreePaintsTheNeighboursInsideTheClip) {
  TestSurface s(32, 5, 5);
  s.d.clip_x0 = 1;  // column 0 lies outside the clip
  point_stamp = 3;
  s.set_mode(kModeCopy);
  s.d.op_pixel(&s.d, 1, 2, rgb(9, 9, 9));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const bool painted = x >= 1 && x <= 2 && y >= 1 && y <= 3;
      EXPECT_EQ(s.px32(x, y), painted ? bgra(9, 9, 9, 255) : 0u) << x << "," << y;
    }
}

TEST_F(PixelWriters, CopyWritesTheAlphaPlane) {
  TestSurface s(32, 4, 2);
  uint8_t plane[2][4] = {};
  uint8_t* rows[2] = {plane[0], plane[1]};
  s.d.mask_rows = rows;
  draw_alpha = 77;
  s.set_mode(kModeCopy);
  s.d.op_pixel(&s.d, 2, 1, rgb(1, 1, 1));
  EXPECT_EQ(plane[1][2], 77);
  EXPECT_EQ(s.px32(2, 1) >> 24, 77u);
  s.d.mask_rows = nullptr;
}

TEST_F(PixelWriters, CoverageBlendTakesWhatThePixelWritersSkip) {
  TestSurface s(32, 4, 4);
  OnePixelMask m;
  m.byte = 100;
  s.d.clip_region = &m.mask;
  s.fill32(bgra(0, 0, 0, 255));
  s.set_mode(kModeCopy);
  s.d.op_pixel(&s.d, 1, 1, rgb(255, 255, 255));
  EXPECT_EQ(s.px32(1, 1), bgra(0, 0, 0, 255));
  coverage_op blend = select_coverage_writer(&s.d);
  ASSERT_EQ(blend, blend_coverage_pixel);
  blend(&s.d, 1, 1, rgb(255, 255, 255), 255);
  // Weight 100 from the coverage, then the mask byte once more: 100 x 100 / 255 = 39.
  EXPECT_EQ(s.px32(1, 1), bgra(38, 38, 38, 254));
  blend(&s.d, 2, 1, rgb(255, 255, 255), 255);  // outside the mask
  EXPECT_EQ(s.px32(2, 1), bgra(0, 0, 0, 255));
}

TEST_F(PixelWriters, CoverageBlendAgainstTransparentDestination) {
  TestSurface s(32, 4, 4);
  dest_alpha_mode = true;
  alpha_marker_mode = true;
  s.set_mode(kModeCopy);
  blend_coverage_pixel(&s.d, 0, 0, rgb(200, 100, 50), 100);
  EXPECT_EQ(s.px32(0, 0), bgra(200, 100, 50, 101));  // new colour unblended, alpha a with bit 0 set
  blend_coverage_pixel(&s.d, 0, 0, rgb(0, 0, 0), 255);
  EXPECT_EQ(s.px32(0, 0), bgra(0, 0, 0, 255));
  TestSurface s24(24, 2, 2);
  EXPECT_EQ(select_coverage_writer(&s24.d), blend_coverage_pixel);
  blend_coverage_pixel(&s24.d, 1, 1, rgb(255, 255, 255), 128);
  EXPECT_EQ(s24.px24(1, 1), 0x7F7F7Fu);
  TestSurface s16(16, 2, 2);
  EXPECT_EQ(select_coverage_writer(&s16.d), nullptr);
}

TEST_F(PixelWriters, XorTwiceRestoresTheColourAtEveryDepth) {
  for (int bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    TestSurface s(bits, 3, 3);
    const uint32_t before = bits == 32 ? bgra(10, 20, 30, 255) : 0x0A0B0C & ((1u << (bits == 24 ? 24 : bits)) - 1);
    std::memcpy(s.at(1, 1), &before, size_t(s.d.bytes_per_pixel));
    s.set_mode(kModeXorAlways);
    s.d.op_pixel(&s.d, 1, 1, rgb(0x55, 0x66, 0x77) | 0x5A);
    EXPECT_NE(s.pixel(1, 1), before);
    s.d.op_pixel(&s.d, 1, 1, rgb(0x55, 0x66, 0x77) | 0x5A);
    EXPECT_EQ(s.pixel(1, 1), before);
    EXPECT_EQ(s.d.draw_mode, kModeXorAlways);
    if (bits > 8) {
      s.d.row_mode = 0;
      s.d.op_pixel(&s.d, 1, 1, rgb(0x55, 0x66, 0x77));
      EXPECT_EQ(s.pixel(1, 1), before);
    }
  }
}

TEST_F(PixelWriters, NothingIsWrittenOutsideTheBuffer) {
  const int32_t far = 1 << 30;
  for (int bits : {8, 16, 24, 32}) {
    for (int16_t mode : {kModeCopy, kModeXor, kModeAlpha, kModeXorAlways}) {
      TestSurface s(bits, 4, 4);
      s.d.clip_on = 0;
      s.d.row_mode = 1;
      s.d.alpha = 200;
      // A shadow display's rows: offsets far before and behind the buffer.
      s.d.rows[0] = -int64_t(far);
      s.d.rows[3] = int64_t(far);
      s.set_mode(mode);
      const int32_t xs[] = {-far, -1, 0, 3, 4, far};
      const int32_t ys[] = {-far, -1, 0, 3, 4, far};
      for (int32_t x : xs)
        for (int32_t y : ys) {
          s.d.op_pixel(&s.d, x, y, rgb(255, 255, 255));
          blend_coverage_pixel(&s.d, x, y, rgb(255, 255, 255), 200);
        }
      EXPECT_TRUE(s.guard_intact()) << bits << " " << mode;
    }
  }
}

// ---- preparation ---------------------------------------------------------------------

TEST_F(PixelWriters, PreparingBottomUpPutsRowZeroLast) {
  TestSurface s(32, 5, 3, kRowsBottomUp);
  EXPECT_EQ(s.d.rows[0], 2 * 20);
  EXPECT_EQ(s.d.rows[2], 0);
  EXPECT_EQ(s.d.pixels_size, 60);
  EXPECT_EQ(s.d.bytes_per_pixel, 4);
  EXPECT_EQ(s.d.flags & kOwnsPixels, kOwnsPixels);
  EXPECT_EQ(s.d.clip_x1, 4);
  EXPECT_EQ(s.d.clip_y1, 2);
  s.d.op_pixel(&s.d, 0, 0, rgb(1, 2, 3));
  uint32_t v;
  std::memcpy(&v, s.buffer.data() + 40, 4);
  EXPECT_EQ(v, bgra(1, 2, 3, 255));
}

TEST_F(PixelWriters, KeptRowOrderRefreshesOnlyDepthAndOperations) {
  TestSurface s(32, 5, 3);
  int64_t* rows = s.d.rows;
  bounding_box box{};
  s.d.changed_box = &box;
  s.d.clip_x1 = 2;
  s.d.pixels_size = 17;
  s.d.bits_per_pixel = 16;
  s.d.op_pixel = nullptr;
  s.d.op_fill_rect = nullptr;
  s.d.flags |= kOwnFillRectOp;
  surface_set_depth(nullptr, kRowsKept, &s.d);
  EXPECT_EQ(s.d.rows, rows);
  EXPECT_EQ(s.d.clip_x1, 2);
  EXPECT_EQ(s.d.pixels_size, 17);
  EXPECT_EQ(s.d.bytes_per_pixel, 2);
  EXPECT_EQ(s.d.changed_box, nullptr);
  EXPECT_EQ(s.d.op_pixel, write_pixel_16);
  EXPECT_EQ(s.d.op_fill_rect, nullptr);  // the owner's slot is left alone
  EXPECT_EQ(s.d.op_polyline, surface_polyline);
}

TEST_F(PixelWriters, AbsentOrEmptyDisplaysAreLeftAlone) {
  surface_set_depth(nullptr, kRowsTopDown, nullptr);
  display_rec d{};
  d.bits_per_pixel = 32;
  d.height = 0;
  surface_set_depth(nullptr, kRowsTopDown, &d);
  EXPECT_EQ(d.rows, nullptr);
  EXPECT_EQ(d.op_pixel, nullptr);
  d.height = -4;
  surface_set_depth(nullptr, kRowsTopDown, &d);
  EXPECT_EQ(d.bytes_per_pixel, 0);
  surface_free_bits(nullptr);
}

TEST_F(PixelWriters, ARejectedFreeIsReported) {
  display_rec d{};
  int64_t local[2];
  d.rows = local;
  testing::internal::CaptureStderr();
  surface_free_bits(&d);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Sarvint9: error in free(0x"), std::string::npos);
  EXPECT_EQ(d.rows, nullptr);
}

// ---- the pixel list ------------------------------------------------------------------

TEST_F(PixelWriters, RecordedPixelsMarkTheFrameColour) {
  TestSurface s(32, 4, 4);
  s.set_mode(kModePixelList);
  s.d.op_pixel(&s.d, 1, 2, 255);
  s.d.op_pixel(&s.d, 3, 0, rgb(1, 2, 3));
  record_pixel(nullptr, -50, 70, 4);
  ASSERT_EQ(pixel_list.count, 3);
  EXPECT_EQ(pixel_list.capacity, 10000);
  const pixel_entry& a = pixel_list.entries[0];
  EXPECT_EQ(a.x, 1);
  EXPECT_EQ(a.y, 2);
  EXPECT_EQ(a.colour, 15);
  EXPECT_EQ(a.mark, 1);
  EXPECT_EQ(pixel_list.entries[1].colour, int32_t(rgb(1, 2, 3)));
  EXPECT_EQ(pixel_list.entries[1].mark, 255);
  EXPECT_EQ(pixel_list.entries[2].x, -50);
  EXPECT_EQ(s.changed_pixels(), 0);
}

TEST_F(PixelWriters, AFullListGrowsAndKeepsItsEntries) {
  for (int32_t i = 0; i < 10000; ++i) record_pixel(nullptr, i, -i, 7);
  ASSERT_EQ(pixel_list.capacity, 10000);
  record_pixel(nullptr, 10000, 1, 8);
  EXPECT_EQ(pixel_list.capacity, 20000);
  EXPECT_EQ(pixel_list.count, 10001);
  bool kept = true;
  for (int32_t i = 0; i < 10000; ++i) kept &= pixel_list.entries[i].x == i && pixel_list.entries[i].y == -i;
  EXPECT_TRUE(kept);
  EXPECT_EQ(pixel_list.entries[10000].colour, 8);
}

TEST_F(PixelWriters, AFailedListDropsOnlyThatPixel) {
  record_pixel(nullptr, 1, 1, 3);
  for (int32_t i = 1; i < 10000; ++i) record_pixel(nullptr, i, i, 3);
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  record_pixel(nullptr, 5, 5, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sarvint9: calloc(size=320000) failed\n");
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_EQ(pixel_list.entries, nullptr);
  EXPECT_EQ(pixel_list.count, 0);
  record_pixel(nullptr, 6, 6, 3);
  ASSERT_EQ(pixel_list.count, 1);
  EXPECT_EQ(pixel_list.entries[0].x, 6);
}

}  // namespace
}  // namespace qe::test
