// PNG and JPEG through the codec interface, and their conversions from and to BMP.
#include <gtest/gtest.h>

#include <cstdlib>

#include "library/images/bitmap_internal.h"
#include "tests/library/images/image_fixtures.h"
#include "tests/support/fixtures.h"

using namespace qe::test;

namespace {

Rgb pattern(int x, int y) { return Rgb{uint8_t(x * 37 + y), uint8_t(y * 53 + 7), uint8_t((x ^ y) * 11)}; }

Bytes rgb_rows_png(int w, int h, bool alpha, std::vector<Bytes>* rows_out = nullptr) {
  std::vector<Bytes> rows;
  for (int y = 0; y < h; y++) {
    Bytes row;
    for (int x = 0; x < w; x++) {
      const Rgb c = pattern(x, y);
      row.insert(row.end(), {c.r, c.g, c.b});
      if (alpha) row.push_back(uint8_t(x * 40 + 1));
    }
    rows.push_back(row);
  }
  if (rows_out) *rows_out = rows;
  return make_png(w, h, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8, rows);
}

// Decodes a PNG with the codec and gives each pixel as (r, g, b, a).
std::vector<std::array<uint8_t, 4>> decode_pixels(const Bytes& png, int* bits = nullptr) {
  image_buffer image{};
  std::vector<std::array<uint8_t, 4>> out;
  if (qe_read_png(png.data(), long(png.size()), &image) != 1) return out;
  if (bits) *bits = image.bit_count;
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) {
      const uint8_t* row = image.rows[y];
      if (image.bit_count == 8) {
        const uint8_t* p = image.palette + 3 * row[x];
        out.push_back({p[0], p[1], p[2], 255});
      } else {
        const uint8_t* p = row + size_t(x) * size_t(image.bit_count / 8);
        out.push_back({p[2], p[1], p[0], image.bit_count == 32 ? p[3] : uint8_t(255)});
      }
    }
  qe_read_png(nullptr, 0, &image);
  EXPECT_EQ(image.rows, nullptr);
  return out;
}

// PNG -> BMP -> PNG, then both PNGs decoded pixel by pixel.
void expect_round_trip(const Bytes& png, int expected_bits) {
  long bmp_size = 0;
  HeapBlock bmp(qe_convert_png_to_bmp(png.data(), long(png.size()), &bmp_size, 0));
  ASSERT_NE(bmp.p, nullptr);
  ASSERT_EQ(qe_get_image_type(bmp.p), QE_IMAGE_BMP);
  EXPECT_EQ(qe_calculate_bitmap_size(intptr_t(bmp.p)), bmp_size);
  qe_bitmap_infoheader info;
  qe_read_bitmap_structur(intptr_t(bmp.p), nullptr, &info);
  EXPECT_EQ(info.bit_count, expected_bits);
  long png_size = 0;
  HeapBlock again(qe_convert_bmp_to_png(bmp.p, bmp_size, &png_size, 0));
  ASSERT_NE(again.p, nullptr);
  ASSERT_EQ(qe_get_image_type(again.p), QE_IMAGE_PNG);
  const auto before = decode_pixels(png);
  const auto after = decode_pixels(Bytes(again.bytes(), again.bytes() + png_size));
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before, after);
}

TEST(PngCodec, RoundTripThroughBmpKeepsEveryPixel) {
  expect_round_trip(rgb_rows_png(7, 5, false), 24);
  expect_round_trip(rgb_rows_png(6, 3, true), 32);

  std::vector<png_color> palette;
  for (int i = 0; i < 5; i++) palette.push_back({uint8_t(i * 50), uint8_t(255 - i * 50), uint8_t(i * 20)});
  std::vector<Bytes> rows;
  for (int y = 0; y < 4; y++) {
    Bytes row;
    for (int x = 0; x < 9; x++) row.push_back(uint8_t((x + y) % 5));
    rows.push_back(row);
  }
  expect_round_trip(make_png(9, 4, PNG_COLOR_TYPE_PALETTE, 8, rows, palette), 8);

  // 2-bit palette and 4-bit grey images come out as 8-bit indices.
  std::vector<Bytes> packed = {{0x1B, 0x40}, {0xE4, 0x00}};
  expect_round_trip(make_png(5, 2, PNG_COLOR_TYPE_PALETTE, 2, packed, {palette.begin(), palette.begin() + 4}), 8);
  std::vector<Bytes> grey = {{0x0F, 0x8A}, {0xFF, 0x31}};
  expect_round_trip(make_png(4, 2, PNG_COLOR_TYPE_GRAY, 4, grey), 8);
  // Transparency in a palette image becomes alpha.
  expect_round_trip(make_png(9, 4, PNG_COLOR_TYPE_PALETTE, 8, rows, palette, {0, 128, 255}), 32);
  // 16-bit channels are cut to 8.
  std::vector<Bytes> deep = {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}};
  expect_round_trip(make_png(1, 1, PNG_COLOR_TYPE_RGB, 16, deep), 24);
}

TEST(PngCodec, BmpDepthsEncode) {
  // 1- and 4-bit BMPs keep their palette through PNG.
  Bytes bmp4 = make_bmp(3, 2, 8, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}, [](int x, int) { return x; });
  long size = 0;
  HeapBlock png(qe_convert_bmp_to_png(bmp4.data(), long(bmp4.size()), &size, 9));
  ASSERT_NE(png.p, nullptr);
  const auto px = decode_pixels(Bytes(png.bytes(), png.bytes() + size));
  ASSERT_EQ(px.size(), 6u);
  EXPECT_EQ(px[0], (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(px[1], (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(px[2], (std::array<uint8_t, 4>{0, 0, 255, 255}));

  // A top-down 24-bit BMP.
  Bytes top = make_bmp(2, 2, 24, pattern);
  le32(&top[22], uint32_t(-2));
  HeapBlock png2(qe_convert_bmp_to_png(top.data(), long(top.size()), &size, 0));
  ASSERT_NE(png2.p, nullptr);
  const auto px2 = decode_pixels(Bytes(png2.bytes(), png2.bytes() + size));
  const Rgb first = pattern(0, 1);  // stored first, so shown first
  EXPECT_EQ(px2[0], (std::array<uint8_t, 4>{first.r, first.g, first.b, 255}));

  // 16-bit BMPs are not taken.
  Bytes bmp16 = make_bmp(2, 2, 24, pattern);
  le16(&bmp16[28], 16);
  EXPECT_EQ(qe_convert_bmp_to_png(bmp16.data(), long(bmp16.size()), &size, 0), nullptr);
  EXPECT_EQ(size, 0);
}

TEST(PngCodec, DamagedDataGivesNoImage) {
  const Bytes png = rgb_rows_png(40, 30, false);
  long size = 7;
  for (size_t cut : {size_t(8), size_t(20), size_t(40), png.size() / 2, png.size() - 13}) {
    EXPECT_EQ(qe_convert_png_to_bmp(png.data(), long(cut), &size, 0), nullptr) << cut;
    EXPECT_EQ(size, 0);
  }
  // A header that claims far more pixels than the data can hold.
  Bytes huge = png;
  le32(&huge[16], __builtin_bswap32(60000));
  le32(&huge[20], __builtin_bswap32(60000));
  image_buffer image{};
  EXPECT_EQ(qe_read_png(huge.data(), long(huge.size()), &image), 0);
  EXPECT_EQ(qe_convert_png_to_bmp(nullptr, 10, &size, 0), nullptr);
}

TEST(PngCodec, WantedSizeShrinksKeepingTheAspect) {
  const Bytes png = rgb_rows_png(40, 20, false);
  qe_set_image_size(10, 100);
  long size = 0;
  HeapBlock bmp(qe_convert_png_to_bmp(png.data(), long(png.size()), &size, 0));
  qe_set_image_size(0, -5);
  ASSERT_NE(bmp.p, nullptr);
  qe_bitmap_infoheader info;
  qe_read_bitmap_structur(intptr_t(bmp.p), nullptr, &info);
  EXPECT_EQ(info.width, 10);
  EXPECT_EQ(info.height, 5);
  HeapBlock full(qe_convert_png_to_bmp(png.data(), long(png.size()), &size, 0));
  qe_read_bitmap_structur(intptr_t(full.p), nullptr, &info);
  EXPECT_EQ(info.width, 40);
}

// Quadrants of 16 x 8 pixels: red, blue above, green, light grey below; written by
// another program's JPEG encoder.
TEST(JpegCodec, DecodesAForeignJpegToCloseColours) {
  const Bytes jpeg = read_file(fixture("library/fixtures/quadrants.jpg"));
  ASSERT_EQ(qe_get_image_type(jpeg.data()), QE_IMAGE_JPEG);
  long size = 0;
  HeapBlock bmp(qe_convert_jpeg_to_bmp(jpeg.data(), long(jpeg.size()), &size, 0));
  ASSERT_NE(bmp.p, nullptr);
  qe_bitmap_infoheader info;
  qe_read_bitmap_structur(intptr_t(bmp.p), nullptr, &info);
  EXPECT_EQ(info.width, 32);
  EXPECT_EQ(info.height, 16);
  EXPECT_EQ(info.bit_count, 24);
  EXPECT_EQ(qe_calculate_bitmap_size(intptr_t(bmp.p)), size);
  auto close = [](Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24;
  };
  const struct {
    int x, y;
    Rgb colour;
  } probes[] = {{4, 3, {0xE0, 0, 0}}, {27, 4, {0, 0, 0xE0}}, {5, 12, {0, 0xC0, 0}}, {28, 12, {0xF0, 0xF0, 0xF0}}};
  for (const auto& p : probes) {
    const Rgb got = bmp_pixel(bmp.bytes(), p.x, p.y);
    EXPECT_TRUE(close(got, p.colour)) << p.x << "," << p.y << ": " << int(got.r) << " " << int(got.g) << " "
                                      << int(got.b);
  }
}

TEST(JpegCodec, TruncatedOrDamagedJpegGivesNoImage) {
  const Bytes jpeg = read_file(fixture("library/fixtures/quadrants.jpg"));
  long size = 5;
  for (size_t cut : {size_t(3), size_t(100), jpeg.size() / 2, jpeg.size() - 40})
    EXPECT_EQ(qe_convert_jpeg_to_bmp(jpeg.data(), long(cut), &size, 0), nullptr) << cut;
  EXPECT_EQ(size, 0);
  Bytes garbage = jpeg;
  for (size_t i = 200; i < garbage.size(); i += 7) garbage[i] ^= 0x5A;
  HeapBlock maybe(qe_convert_jpeg_to_bmp(garbage.data(), long(garbage.size()), &size, 0));
  if (maybe.p) {
    EXPECT_EQ(qe_calculate_bitmap_size(intptr_t(maybe.p)), size);
  }
}

TEST(JpegCodec, BmpToJpegAndBackStaysClose) {
  const Bytes bmp = make_bmp(24, 16, 32, [](int x, int) { return x < 12 ? Rgb{200, 30, 30} : Rgb{20, 40, 210}; });
  long size = 0;
  HeapBlock jpeg(qe_convert_bmp_to_jpeg(bmp.data(), long(bmp.size()), &size, 95));
  ASSERT_NE(jpeg.p, nullptr);
  ASSERT_EQ(qe_get_image_type(jpeg.p), QE_IMAGE_JPEG);
  long back_size = 0;
  HeapBlock back(qe_convert_jpeg_to_bmp(jpeg.p, size, &back_size, 0));
  ASSERT_NE(back.p, nullptr);
  const Rgb left = bmp_pixel(back.bytes(), 2, 8), right = bmp_pixel(back.bytes(), 21, 8);
  EXPECT_NEAR(left.r, 200, 12);
  EXPECT_NEAR(right.b, 210, 12);
  // The wanted size goes through libjpeg's own scaling.
  qe_set_image_size(6, 0);
  HeapBlock small(qe_convert_jpeg_to_bmp(jpeg.p, size, &back_size, 0));
  qe_set_image_size(0, 0);
  qe_bitmap_infoheader info;
  qe_read_bitmap_structur(intptr_t(small.p), nullptr, &info);
  EXPECT_EQ(info.width, 6);
  EXPECT_EQ(info.height, 4);
}

TEST(Codecs, EncodersReportAFullBufferAsFailure) {
  const Bytes bmp = make_bmp(16, 16, 24, pattern);
  auto view = qe::image::parse_bmp(bmp);
  ASSERT_TRUE(view);
  image_buffer image;
  std::vector<uint8_t*> rows;
  std::vector<uint8_t> palette;
  ASSERT_TRUE(qe::image::image_from_bmp(*view, image, rows, palette));
  uint8_t tiny[40];
  EXPECT_EQ(qe_write_png(tiny, sizeof tiny, &image, 0), 0);
  EXPECT_EQ(qe_write_jpeg(tiny, sizeof tiny, &image, 0), 0);
  std::vector<uint8_t> room(20000);
  EXPECT_GT(qe_write_png(room.data(), long(room.size()), &image, 0), 0);
  EXPECT_GT(qe_write_jpeg(room.data(), long(room.size()), &image, 0), 0);
}

}  // namespace
