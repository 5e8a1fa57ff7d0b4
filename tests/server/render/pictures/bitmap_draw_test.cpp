// Pictures drawn into a window of the memory display and read back from the screen;
// PNG and JPEG pictures made at run time by the library's own writers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "server/objects/object.h"
#include "library/core/heap.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/core/standin_recording.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/icon_convert.h"
#include "server/render/pictures/image_draw.h"
#include "tests/server/render/pictures/picture_fixtures.h"
#include "tests/server/render/pictures/bmp_fixture.h"
#include "tests/server/render/window_fixture.h"

namespace qe::test {
namespace {

// A 32-bit image of straight-alpha pixels (blue, green, red, alpha), bottom row first.
std::vector<uint8_t> bmp32(int w, int h, const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> v = bmp_headers(w, h, 32, 0, size_t(4 * w * h), 0);
  for (size_t i = 0; i < argb.size(); ++i) put32(v, 54 + 4 * i, argb[i]);
  return v;
}

class BitmapDraw : public WindowTest {
 protected:
  void TearDown() override {
    for (uint8_t* p : owned_) mem_free(p);
    WindowTest::TearDown();
  }
  uint8_t* picture(const std::vector<uint8_t>& bytes) {
    owned_.push_back(heap_copy(bytes));
    return owned_.back();
  }
  // The whole client area as packed RGB, row 0 the bottom one.
  std::vector<int32_t> screen() {
    platform::Display& d = *screen_state().display;
    d.flush();
    const platform::Rect client = *d.client_rect(window_);
    auto s = d.read_screen(platform::Rect::from_xywh(client.left, client.top, kW, kH));
    std::vector<int32_t> out(size_t(kW * kH));
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const platform::Rgb c = s->decode(s->pixel({x, kH - 1 - y}));
        out[size_t(y * kW + x)] = packed(c.r, c.g, c.b);
      }
    return out;
  }
  // Bounding box and count of the pixels that are not white.
  struct Drawn {
    int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  };
  Drawn drawn() {
    Drawn d;
    const std::vector<int32_t> s = screen();
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        if (s[size_t(y * kW + x)] != white_)
          ++d.count, d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y), d.x1 = std::max(d.x1, x),
                     d.y1 = std::max(d.y1, y);
    return d;
  }
  void clear() { fill_area(0, 0, kW, kH, white_); }
  std::vector<uint8_t*> owned_;
};

TEST_F(BitmapDraw, ZoomsScaleThePictureByWholeFactors) {
  // 24-, 8- and 4-bit pictures take the chunked road alike.
  const std::vector<uint8_t> rgb = bmp24(40, 24, std::vector<Rgb3>(40 * 24, Rgb3{200, 0, 0}));
  const std::vector<uint8_t> indexed = bmp8(40, 24, {{0, 0, 200}}, std::vector<uint8_t>(40 * 24, 0));
  const std::vector<uint8_t> nibbles = [] {
    std::vector<uint8_t> v = bmp_headers(40, 24, 4, 16, 20 * 24, 0);
    std::memset(v.data() + 54 + 64, 0x11, 20 * 24);
    v[54 + 4 + 2] = 200;  // entry 1 red
    return v;
  }();
  struct Case {
    int32_t zoom_x, zoom_y, w, h;
  } cases[] = {{1, 1, 40, 24}, {0, -1, 40, 24}, {-2, -2, 20, 12}, {3, 3, 120, 72}, {2, -3, 80, 8}, {-4, 5, 10, 120}};
  for (const auto* bytes : {&rgb, &indexed, &nibbles}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "depth " << int((*bytes)[28]) << " zoom " << c.zoom_x << "," << c.zoom_y);
      clear();
      image_rec rec{};
      ASSERT_EQ(DrawBitmap(nullptr, 10, 5, picture(*bytes), 1, c.zoom_x, c.zoom_y, &rec, 15), 0);
      const Drawn d = drawn();
      EXPECT_EQ(d.count, c.w * c.h);
      EXPECT_EQ(d.x0, 10);
      EXPECT_EQ(d.y0, 5);
      EXPECT_EQ(d.x1, 10 + c.w - 1);
      EXPECT_EQ(d.y1, 5 + c.h - 1);
      EXPECT_EQ(rec.width, 40);
      EXPECT_EQ(rec.height, 24);
      EXPECT_EQ(rec.zoom_x, c.zoom_x < -1 ? c.zoom_x : std::max(c.zoom_x, 1));
      free_bitmap_pixels(&rec, owned_.back());
    }
  }
}

TEST_F(BitmapDraw, PrepareOnlyMapsAndStoresTheSize) {
  uint8_t* p = picture(bmp8(30, 20, {{0, 0, 200}}, std::vector<uint8_t>(600, 0)));
  image_rec rec{};
  ASSERT_EQ(DrawBitmap(nullptr, 0, 0, p, -1, 2, 2, &rec, 12), 0);
  EXPECT_EQ(drawn().count, 0);
  EXPECT_EQ(rec.width, 30);
  EXPECT_EQ(rec.height, 20);
  EXPECT_EQ(rec.zoom_x, 2);
  EXPECT_EQ(rec.map_color, 12);
  // Another background asks for the mapping again.
  ASSERT_EQ(DrawBitmap(nullptr, 0, 0, p, 1, 1, 1, &rec, 40), 0);
  EXPECT_EQ(rec.map_color, 40);
  EXPECT_EQ(drawn().count, 600);
  free_bitmap_pixels(&rec, p);
}

TEST_F(BitmapDraw, EightBitPicturesShowTheirOwnColourTable) {
  // Index 3 of the server palette is some other colour; the picture's own entry wins.
  std::vector<Rgb3> table(4, Rgb3{0, 0, 0});
  table[3] = {10, 200, 30};
  const auto before = server_palette().entries;
  for (int zoom : {1, 2}) {
    SCOPED_TRACE(zoom);
    clear();
    ASSERT_EQ(DrawBitmap(nullptr, 4, 4, picture(bmp8(6, 6, table, std::vector<uint8_t>(36, 3))), 1, zoom, zoom,
                         nullptr, 15), 0);
    EXPECT_EQ(pixel(5, 5), packed(10, 200, 30));
  }
  EXPECT_EQ(server_palette().entries, before);
  EXPECT_FALSE(test_state_flag(kFlagPictureIndices));
}

TEST_F(BitmapDraw, TransparentPixelsTakeTheBackgroundUnlessItIsNone) {
  // Left pixel clear, right pixel opaque blue, middle half covered.
  const std::vector<uint8_t> bytes = bmp32(3, 1, {0x00102030u, 0xff0000ffu, 0x80ff0000u});
  const uint32_t e12 = palette_entry(12);
  const int32_t twelve = packed(int(e12 >> 16) & 255, int(e12 >> 8) & 255, int(e12) & 255);
  struct Case {
    int32_t colour, clear;
  } cases[] = {{12, twelve}, {254, packed(0x10, 0x20, 0x30)}, {255, packed(0x10, 0x20, 0x30)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    clear();
    ASSERT_EQ(DrawBitmap(nullptr, 20, 20, picture(bytes), 1, 1, 1, nullptr, c.colour), 0);
    EXPECT_EQ(pixel(20, 20), c.clear);
    EXPECT_EQ(pixel(21, 20), packed(0, 0, 255));
  }
  // Half alpha over colour 12: (pixel * 128 + back * 127) / 256 per channel.
  clear();
  ASSERT_EQ(DrawBitmap(nullptr, 20, 20, picture(bytes), 1, 1, 1, nullptr, 12), 0);
  auto mix = [](int p, int b) { return (p * 128 + b * 127) / 256; };
  EXPECT_EQ(pixel(22, 20), packed(mix(255, int(e12 >> 16) & 255), mix(0, int(e12 >> 8) & 255), mix(0, int(e12) & 255)));
}

TEST_F(BitmapDraw, TopDownPicturesShowLikeTheirBottomUpTwin) {
  // Rows of distinct colours; the top-down twin stores them in reverse.
  const int w = 5, h = 7;
  std::vector<Rgb3> rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows.push_back({uint8_t(30 * y), uint8_t(40 * x), 90});
  std::vector<Rgb3> reversed;
  for (int y = h - 1; y >= 0; --y) reversed.insert(reversed.end(), rows.begin() + y * w, rows.begin() + (y + 1) * w);
  std::vector<uint8_t> top_down = bmp24(w, h, reversed);
  put32(top_down, 22, uint32_t(-h));
  for (int zoom : {1, 2, -2}) {
    SCOPED_TRACE(zoom);
    clear();
    ASSERT_EQ(DrawBitmap(nullptr, 0, 0, picture(bmp24(w, h, rows)), 1, zoom, zoom, nullptr, 15), 0);
    const std::vector<int32_t> bottom_up = screen();
    clear();
    ASSERT_EQ(DrawBitmap(nullptr, 0, 0, picture(top_down), 1, zoom, zoom, nullptr, 15), 0);
    EXPECT_EQ(screen(), bottom_up);
  }
}

TEST_F(BitmapDraw, PicturesThatCannotBeDrawn) {
  image_rec missing{};
  char name[] = "no_such_picture";
  missing.file_name = name;  // a shared module nobody made
  EXPECT_EQ(DrawBitmap(nullptr, 0, 0, nullptr, 1, 1, 1, &missing, 15), -1);
  std::vector<uint8_t> empty = bmp24(4, 4, std::vector<Rgb3>(16, Rgb3{1, 2, 3}));
  put32(empty, 18, 0);
  EXPECT_EQ(DrawBitmap(nullptr, 0, 0, picture(empty), 1, 1, 1, nullptr, 15), -1);
  // Rows the block does not hold.
  image_rec short_rec{};
  std::vector<uint8_t> bytes = bmp24(4, 4, std::vector<Rgb3>(16, Rgb3{1, 2, 3}));
  put32(bytes, 22, 400);
  short_rec.pixels = picture(bytes);
  short_rec.pixel_size = int32_t(bytes.size());
  EXPECT_EQ(DrawBitmap(nullptr, 0, 0, nullptr, 1, 1, 1, &short_rec, 15), -1);
  EXPECT_EQ(DrawBitmap(nullptr, 0, 0, nullptr, 1, 1, 1, nullptr, 15), -1);
  EXPECT_EQ(drawn().count, 0);
}

TEST_F(BitmapDraw, AChunkWithoutMemoryIsSkipped) {
  uint8_t* p = picture(bmp24(10, 10, std::vector<Rgb3>(100, Rgb3{9, 9, 9})));
  ASSERT_EQ(DrawBitmap(nullptr, 0, 0, p, 1, 2, 2, nullptr, 15), 0);  // what is made once is made
  clear();
  mem_inject_failures(1, 1);  // the saved piece list comes first, then the chunk
  ASSERT_EQ(DrawBitmap(nullptr, 0, 0, p, 1, 2, 2, nullptr, 15), 0);
  mem_inject_failures(0);
  EXPECT_EQ(error_word, kErrChunkMemory);
  EXPECT_EQ(drawn().count, 0);
}

TEST_F(BitmapDraw, EmptyPictureIsAHundredSquareOfOneColour) {
  std::vector<Rgb3> fixed;
  for (int i = 0; i < kFixedColors; ++i) {
    const auto& e = server_palette().entries[size_t(i)];
    fixed.push_back({e[2], e[1], e[0]});
  }
  std::vector<uint8_t> want = bmp8(100, 100, fixed, std::vector<uint8_t>(10000, 77));
  put32(want, 50, kFixedColors);  // important colours; colours used not said
  ASSERT_EQ(want.size(), size_t(kEmptyBitmapSize));
  uint8_t* made = create_empty_bitmap(77);
  ASSERT_NE(made, nullptr);
  owned_.push_back(made);
  EXPECT_EQ(std::vector<uint8_t>(made, made + kEmptyBitmapSize), want);
}

TEST_F(BitmapDraw, RowsGrowTheChangedAreaAndSmoothIconsTakeSixteenSquare) {
  const std::vector<uint8_t> bytes = bmp24(32, 32, std::vector<Rgb3>(32 * 32, Rgb3{0, 0, 200}));
  const uint8_t* rows = bytes.data() + 54;
  // The changed area of the shadow display widens by its line width.
  display_rec shadow{};
  bounding_box changed{1000, -1000, 1000, -1000};
  shadow.changed_box = &changed;
  shadow.line_width = 2;
  cur_shadow_display = &shadow;
  put_pixel_rows(10, 20, 4, 3, 24, rows, 15, 2, 1, nullptr);
  cur_shadow_display = nullptr;
  EXPECT_EQ(changed.x0, 8);
  EXPECT_EQ(changed.x1, 10 + 8 - 1 + 2);
  EXPECT_EQ(changed.y0, 18);
  EXPECT_EQ(changed.y1, 20 + 3 - 1 + 2);
  clear();
  set_state_flag(kFlagSmoothIcons);
  put_pixel_rows(0, 0, 32, 32, 24, rows, 15, 2, 2, nullptr);
  clear_state_flag(kFlagSmoothIcons);
  const Drawn d = drawn();
  EXPECT_EQ(d.count, 16 * 16);
  EXPECT_EQ(d.x1, 15);
  EXPECT_EQ(d.y1, 15);
}

using ImageDraw = BitmapDraw;

TEST_F(ImageDraw, PicturesAndVectorObjectsAtAPosition) {
  const std::vector<uint8_t> bmp = bmp32(4, 3, std::vector<uint32_t>(12, 0xff00ff00u));
  draw_image_at(30, 40, 16, bmp.data(), long(bmp.size()), 15, 2, 2);
  Drawn d = drawn();
  EXPECT_EQ(d.count, 8 * 6);
  EXPECT_EQ(d.x0, 30);
  EXPECT_EQ(d.y0, 40);
  EXPECT_EQ(pixel(30, 40), packed(0, 255, 0));
  EXPECT_FALSE(test_state_flag(kFlagPutWithAlpha));

  // A vector object twice as wide as high, drawn as a 32 x 32 picture, moves
  // left by (64 - 32) * 32 / 64 / 2; filled over its whole extent, it covers
  // what the picture shows of it.
  struct Case {
    int32_t width, height, shift, count;
  } cases[] = {{64, 32, 8, 32 * 16}, {32, 32, 0, 32 * 32}, {32, 64, 0, 16 * 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    clear();
    const std::vector<uint8_t> vo =
        vector_fixture(c.width, c.height,
                       {vector_element{QE_GPOS, 0, 0, 0, 0, 0}, vector_element{QE_GFRECT, 0, 0, 0, c.width - 1, c.height - 1}});
    draw_image_at(50, 20, 32, vo.data(), long(vo.size()), 255, 1, 1);
    d = drawn();
    EXPECT_EQ(d.x0, 50 - c.shift);
    // The fitted rectangle's edge may cover one more row or column in part.
    EXPECT_GE(d.count, c.count);
    EXPECT_LE(d.count, c.count + 32);
  }
  // Too short to tell its kind, or not a picture at all.
  clear();
  draw_image_at(0, 0, 16, bmp.data(), 10, 15, 1, 1);
  const std::vector<uint8_t> junk(64, 7);
  draw_image_at(0, 0, 16, junk.data(), long(junk.size()), 15, 1, 1);
  EXPECT_EQ(drawn().count, 0);
}

// The picture `bmp` encoded by the library's own PNG or JPEG writer.
std::vector<uint8_t> encoded(const std::vector<uint8_t>& bmp, bool png) {
  long n = 0;
  void* out = png ? qe_convert_bmp_to_png(bmp.data(), long(bmp.size()), &n, 0)
                  : qe_convert_bmp_to_jpeg(bmp.data(), long(bmp.size()), &n, 0);
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + (out ? n : 0));
  qe_free(out);
  return bytes;
}

TEST_F(ImageDraw, PngAndJpegPicturesFitIntoTheWantedSize) {
  const int32_t red = packed(255, 0, 0), green = packed(0, 255, 0), blue = packed(0, 0, 255);
  const int32_t grey = packed(128, 128, 128);
  // Bottom row grey; top row red, clear, green, blue.
  const std::vector<uint8_t> with_alpha = bmp32(
      4, 2, {0xff808080u, 0xff808080u, 0xff808080u, 0xff808080u, 0xffff0000u, 0x000000ffu, 0xff00ff00u, 0xff0000ffu});
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    int32_t wanted, width, height;
    std::vector<int32_t> top_row;  // expected from the left; empty: not checked
  } cases[] = {
      {"PNG with alpha at its own size", encoded(with_alpha, true), 4, 4, 2, {red, white_, green, blue}},
      {"palette PNG", encoded(bmp8(2, 1, {{255, 0, 0}, {0, 0, 255}}, {0, 1}), true), 2, 2, 1, {red, blue}},
      {"PNG enlarged keeping its aspect", encoded(bmp24(2, 1, {{0, 255, 0}, {0, 255, 0}}), true), 8, 8, 4,
       std::vector<int32_t>(8, green)},
      {"JPEG reduced keeping its aspect", encoded(bmp24(16, 32, std::vector<Rgb3>(512, {0, 0, 0})), false), 8, 4, 8,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.image.empty());
    clear();
    draw_image_at(30, 40, c.wanted, c.image.data(), long(c.image.size()), 255, 1, 1);
    const Drawn d = drawn();
    EXPECT_EQ(d.x0, 30);
    EXPECT_EQ(d.y0, 40);
    EXPECT_EQ(d.x1, 30 + c.width - 1);
    EXPECT_EQ(d.y1, 40 + c.height - 1);
    // Server rows count upwards: the top row is the last one.
    for (size_t x = 0; x < c.top_row.size(); ++x)
      EXPECT_EQ(pixel(30 + int32_t(x), 40 + c.height - 1), c.top_row[x]) << x;
  }
  EXPECT_EQ(drawn().count, 32);  // the JPEG is opaque throughout
  clear();
  draw_image_at(30, 40, 4, cases[0].image.data(), long(cases[0].image.size()), 255, 1, 1);
  EXPECT_EQ(drawn().count, 7);  // the clear pixel leaves the window's colour
  for (int32_t x = 30; x < 34; ++x) EXPECT_EQ(pixel(x, 40), grey) << x;

  // Cut short anywhere, a PNG draws nothing.
  const std::vector<uint8_t>& png = cases[0].image;
  for (size_t keep : {size_t(20), size_t(33), png.size() / 2, png.size() - 13}) {
    SCOPED_TRACE(keep);
    clear();
    const std::vector<uint8_t> cut(png.begin(), png.begin() + long(keep));
    draw_image_at(30, 40, 4, cut.data(), long(cut.size()), 255, 1, 1);
    EXPECT_EQ(drawn().count, 0);
  }
}

}  // namespace
}  // namespace qe::test
