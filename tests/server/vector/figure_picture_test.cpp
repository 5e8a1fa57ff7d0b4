// The picture fill of a figure on memory surfaces: the stretched copy kept and
// reused, pictures larger than the surface, alpha pictures, the outline's box,
// measuring, and pictures whose headers do not fit their block.
#include "server/vector/figure_picture.h"

#include <cstring>
#include <vector>

#include "library/images/bitmap.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/pictures/image_draw.h"
#include "server/vector/stroke/end_stamps.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

inline constexpr int32_t U = 256;

// A BMP of w x h pixels of `bits` (24 or 32) in one heap block, every pixel
// blue, green, red (and alpha).
uint8_t* make_bmp(int32_t w, int32_t h, int32_t bits, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255,
                  int32_t stated_rows = 0) {
  const int32_t bpp = bits / 8, line = (w * bpp + 3) & ~3;
  const long size = 54 + long(line) * h;
  auto* out = static_cast<uint8_t*>(mem_alloc(size));
  qe_bitmap_fileheader fh{};
  qe_bitmap_infoheader ih{};
  fh.type = 0x4d42, fh.size = uint32_t(size), fh.offset = 54;
  ih.size = 40, ih.width = w, ih.height = stated_rows ? stated_rows : h, ih.planes = 1;
  ih.bit_count = uint16_t(bits), ih.image_size = uint32_t(line * h);
  qe_write_bitmap_structur(reinterpret_cast<intptr_t>(out), &fh, &ih);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = out + 54 + int64_t(y) * line + x * bpp;
      p[0] = b, p[1] = g, p[2] = r;
      if (bpp == 4) p[3] = a;
    }
  return out;
}

std::vector<path_point> box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {path_point{x0 * U, y0 * U}, path_point{x1 * U, y0 * U}, path_point{x1 * U, y1 * U},
          path_point{x0 * U, y1 * U}};
}

class FigurePicture : public RasterTest {
 protected:
  void TearDown() override {
    free_stretched_picture(&style);
    mem_free(bmp);
    clear_state_flag(kFlagMeasureOnly);
    RasterTest::TearDown();
  }
  figure_style style{};
  uint8_t* bmp = nullptr;
};

TEST_F(FigurePicture, StretchedOnceAndTheCopyReused) {
  bmp = make_bmp(4, 4, 24, 0, 0, 200);
  style.image = bmp;
  const std::vector<path_point> p = box(2, 3, 9, 10);  // 8 x 8
  const int64_t before = figure_picture_stretches;
  TestSurface t(32, 16, 16);
  draw_figure_picture(&t.d, p.data(), &style);
  EXPECT_EQ(figure_picture_stretches, before + 1);
  void* const copy = style.stretched_picture;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(lit(t), block(2, 9, 3, 10));
  EXPECT_EQ(t.px32(5, 5) & 0xffffff, 200u << 16);
  TestSurface again(32, 16, 16);
  draw_figure_picture(&again.d, p.data(), &style);
  EXPECT_EQ(figure_picture_stretches, before + 1);
  EXPECT_EQ(style.stretched_picture, copy);
  EXPECT_EQ(lit(again), block(2, 9, 3, 10));
  // A picture of the box's own size is drawn as it is.
  const std::vector<path_point> own = box(0, 0, 3, 3);
  TestSurface plain(32, 16, 16);
  draw_figure_picture(&plain.d, own.data(), &style);
  EXPECT_EQ(figure_picture_stretches, before + 1);
  EXPECT_EQ(lit(plain), block(0, 3, 0, 3));
}

TEST_F(FigurePicture, ABoxLargerThanTheSurfaceStretchesOnlyTheVisiblePart) {
  bmp = make_bmp(10, 10, 24, 0, 150, 0);
  style.image = bmp;
  TestSurface t(32, 16, 16);  // 1,024 bytes of pixels
  t.d.clip_x0 = 4, t.d.clip_y0 = 4, t.d.clip_x1 = 11, t.d.clip_y1 = 11;
  const std::vector<path_point> p = box(0, 0, 39, 39);  // 1,600 pixels
  const int64_t before = figure_picture_stretches;
  draw_figure_picture(&t.d, p.data(), &style);
  EXPECT_EQ(figure_picture_stretches, before + 1);
  EXPECT_EQ(style.stretched_picture, nullptr);
  EXPECT_EQ(lit(t), block(4, 11, 4, 11));
  EXPECT_TRUE(t.guard_intact());
}

TEST_F(FigurePicture, AThirtyTwoBitPictureMarksItsAlphaForTheCallOnly) {
  bmp = make_bmp(6, 6, 32, 0, 0, 255, 255);
  uint8_t* const plain = make_bmp(6, 6, 24, 0, 0, 255);
  style.image_background = 254;
  const std::vector<path_point> p = box(1, 1, 6, 6);
  // A picture of fewer bits clears the flag as it is put: it comes back all the same.
  for (const auto& [picture, before] : {std::pair{bmp, false}, {bmp, true}, {plain, true}}) {
    SCOPED_TRACE(before);
    style.image = picture;
    if (before) set_state_flag(kFlagPutWithAlpha);
    TestSurface t(32, 16, 16);
    draw_figure_picture(&t.d, p.data(), &style);
    EXPECT_EQ(lit(t), block(1, 6, 1, 6));
    EXPECT_EQ(t.px32(3, 3) & 0xffffff, 255u << 16);
    EXPECT_EQ(test_state_flag(kFlagPutWithAlpha), before ? 1 : 0);
    clear_state_flag(kFlagPutWithAlpha);
  }
  mem_free(plain);
}

TEST_F(FigurePicture, AStrokedOutlineGivesThePictureItsBox) {
  bmp = make_bmp(4, 4, 24, 0, 0, 200);
  figure_style s{};
  s.flags = kStyleOutline | kStylePicture | kStyleCurves;
  s.pen.index = 9, s.pen_width = 4 * U;
  s.zoom_x_num = s.zoom_x_den = s.zoom_y_num = s.zoom_y_den = 1;
  s.view_zoom_num = s.view_zoom_den = 1;
  s.stretch_num = s.stretch_den = 1;
  s.image = bmp;
  std::vector<path_point> p = box(10, 10, 30, 30);
  p.back().flags |= 0x10;
  TestSurface t(32, 48, 48);
  ASSERT_EQ(draw_vector_object(&t.d, p.data(), 4, kKindPath, &s), 1);
  // The picture reaches past the path into the pen's width.
  const uint32_t red = bgra(200, 0, 0, 255) & 0xffffff;
  int outside = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 48; ++x)
      if ((t.px32(x, y) & 0xffffff) == red && (x < 10 || y < 10 || x > 31 || y > 31)) ++outside;
  EXPECT_GT(outside, 0);
  free_stretched_picture(&s);
}

TEST_F(FigurePicture, MeasuringOnlyGrowsTheCollector) {
  bmp = make_bmp(4, 4, 24, 0, 0, 200);
  style.image = bmp;
  TestSurface t(32, 16, 16);
  bounding_box collector{1000, -1000, 1000, -1000};
  t.d.changed_box = &collector;
  set_state_flag(kFlagMeasureOnly);
  const int64_t before = figure_picture_stretches;
  const std::vector<path_point> p = box(2, 3, 9, 10);
  draw_figure_picture(&t.d, p.data(), &style);
  EXPECT_EQ(lit(t), Pixels{});
  EXPECT_EQ(figure_picture_stretches, before);
  EXPECT_EQ(collector.x0, 2);
  EXPECT_EQ(collector.y0, 3);
  EXPECT_EQ(collector.x1, 9);
  EXPECT_EQ(collector.y1, 10);
}

TEST_F(FigurePicture, HeadersThatDoNotFitTheBlockDrawNothing) {
  struct Case {
    const char* name;
    int32_t stated_rows;
    int64_t size;  // 0: the heap block's
  } cases[] = {
      {"more rows than the block holds", 4000, 0},
      {"a stated size below the headers", 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t* picture = make_bmp(4, 4, 24, 0, 0, 200, 255, c.stated_rows);
    figure_style s{};
    s.image = picture;
    s.image_size = c.size;
    TestSurface t(32, 16, 16);
    const std::vector<path_point> p = box(2, 3, 9, 10);
    draw_figure_picture(&t.d, p.data(), &s);
    EXPECT_EQ(lit(t), Pixels{});
    EXPECT_EQ(s.stretched_picture, nullptr);
    mem_free(picture);
  }
}

}  // namespace
}  // namespace qe::test
