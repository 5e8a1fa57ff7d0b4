// QeBitmap's loading: conversions to the working image, the standard colours,
// compacting the table, the header information, damaged input and the
// messages of files that cannot be loaded.
#include "tools/QeBitmap/bitmap_image.h"

#include <gtest/gtest.h>

#include "library/core/heap.h"
#include "library/images/bitmap.h"
#include "tests/library/images/image_fixtures.h"
#include "tests/support/fixtures.h"
#include "tools/QeBitmap/data_module.h"

namespace qe::bitmap {
namespace {

using test::le16;
using test::le32;

// A bottom-up BMP of 1 or 4 bits with the given table (blue, green, red, 0) and index(x, y from the top).
Bytes make_low_bmp(int w, int h, int bits, const Bytes& table, const std::function<int(int, int)>& index) {
  const size_t line = size_t(qe_calculate_bytesperline(w, bits)), offset = 54 + table.size();
  Bytes b(offset + line * size_t(h), 0);
  b[0] = 'B';
  b[1] = 'M';
  le32(&b[2], uint32_t(b.size()));
  le32(&b[10], uint32_t(offset));
  le32(&b[14], 40);
  le32(&b[18], uint32_t(w));
  le32(&b[22], uint32_t(h));
  le16(&b[26], 1);
  le16(&b[28], uint32_t(bits));
  std::copy(table.begin(), table.end(), b.begin() + 54);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* row = &b[offset + size_t(h - 1 - y) * line];
      const int i = index(x, y);
      if (bits == 1)
        row[x / 8] |= uint8_t(i << (7 - x % 8));
      else
        row[x / 2] |= uint8_t(i << (x % 2 ? 0 : 4));
    }
  return b;
}

Bytes entries(std::initializer_list<Rgb> colours) {
  Bytes t;
  for (Rgb c : colours) t.insert(t.end(), {c.b, c.g, c.r, 0});
  return t;
}

Bytes from_library(void* block, long size) {
  const auto* p = static_cast<const uint8_t*>(block);
  Bytes b(p, p + size);
  qe_free(block);
  return b;
}

TEST(BitmapLoading, LowDepthsBecomeFourBitsWithTheStandardTable) {
  // 1 bit: entry 0 white, entry 1 black; pixels alternate by column.
  const Bytes one = make_low_bmp(9, 3, 1, entries({{255, 255, 255}, {0, 0, 0}}), [](int x, int) { return x % 2; });
  auto image = parse_bmp(one);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bits, 4);
  ASSERT_EQ(image->table_entries(), 16);
  for (int i = 0; i < 16; i++) EXPECT_EQ(image->entry(i), standard_colour(i)) << i;
  for (int x = 0; x < 9; x++) EXPECT_EQ(image->index(x, 1), x % 2 ? 0 : 15) << x;

  const Bytes four = make_low_bmp(
      4, 1, 4, entries({{200, 200, 200}, {100, 100, 100}, {255, 0, 0}, {0, 0, 128}}), [](int x, int) { return x; });
  image = parse_bmp(four);
  ASSERT_TRUE(image);
  const int expected[] = {8, 7, 9, 4};
  for (int x = 0; x < 4; x++) EXPECT_EQ(image->index(x, 0), expected[x]) << x;
  EXPECT_EQ(image->row(0)[0], 0x87);  // the left pixel in the high nibble
}

TEST(BitmapLoading, NearestStandardColour) {
  struct Case {
    Rgb c;
    int index;
  };
  const Case cases[] = {{{79, 79, 79}, 0},     {{80, 80, 80}, 7},   {{219, 219, 219}, 8}, {{220, 220, 220}, 15},
                        {{0, 0, 255}, 12},     {{0, 0, 100}, 4},    {{0, 255, 0}, 10},    {{0, 128, 255}, 6},
                        {{0, 255, 200}, 14},   {{200, 200, 0}, 11}, {{100, 100, 0}, 3},   {{255, 0, 100}, 13},
                        {{100, 0, 100}, 5},    {{255, 0, 0}, 9},    {{100, 10, 0}, 1},    {{63, 64, 0}, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(nearest_standard(c.c), c.index) << int(c.c.r) << "," << int(c.c.g) << "," << int(c.c.b);
}

TEST(BitmapLoading, PngAndJpegComeThroughTheLibrary) {
  const Bytes bmp = test::make_bmp(8, 6, 24, [](int x, int y) { return test::Rgb{uint8_t(x * 30), uint8_t(y * 40), 90}; });
  long size = 0;
  void* png = qe_convert_bmp_to_png(bmp.data(), long(bmp.size()), &size, 0);
  ASSERT_TRUE(png);
  const Bytes png_bytes = from_library(png, size);
  auto image = decode_file_image(png_bytes, QE_IMAGE_PNG);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 8);
  EXPECT_EQ(image->height, 6);
  EXPECT_EQ(image->colour(3, 5), (Rgb{90, 0, 90}));  // (3, top row 0)

  void* jpeg = qe_convert_bmp_to_jpeg(bmp.data(), long(bmp.size()), &size, 0);
  ASSERT_TRUE(jpeg);
  image = decode_file_image(from_library(jpeg, size), QE_IMAGE_JPEG);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 8);

  EXPECT_FALSE(decode_file_image(Bytes(png_bytes.begin(), png_bytes.begin() + long(png_bytes.size() / 2)),
                                 QE_IMAGE_PNG));
}

TEST(BitmapLoading, CompactingKeepsUsedDistinctEntriesAndBlack) {
  // Entries 5 and 9 share a colour, entry 7 differs; none is black.
  Bytes table(1024, 0);
  auto put = [&](int i, Rgb c) { table[4 * size_t(i)] = c.b, table[4 * size_t(i) + 1] = c.g, table[4 * size_t(i) + 2] = c.r; };
  for (int i = 0; i < 256; i++) put(i, {uint8_t(i), 1, 2});
  put(5, {10, 20, 30});
  put(9, {10, 20, 30});
  put(7, {40, 50, 60});
  const Bytes bmp = test::make_bmp(6, 2, 8, {}, table, [](int x, int) { return x % 3 == 0 ? 5 : x % 3 == 1 ? 7 : 9; });
  auto image = parse_bmp(bmp);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->colours_used, 3u);
  EXPECT_EQ(image->entry(0), (Rgb{10, 20, 30}));
  EXPECT_EQ(image->entry(1), (Rgb{40, 50, 60}));
  EXPECT_EQ(image->entry(2), (Rgb{0, 0, 0}));
  for (int x = 0; x < 6; x++) EXPECT_EQ(image->index(x, 0), x % 3 == 1 ? 1 : 0) << x;
  for (int i = 3; i < 256; i++) ASSERT_EQ(image->entry(i), (Rgb{})) << i;
}

TEST(BitmapLoading, AlmostWhiteEntriesMerge) {
  Bytes table(1024, 0);
  for (int i : {3, 4}) table[4 * size_t(i)] = table[4 * size_t(i) + 1] = table[4 * size_t(i) + 2] = 254;
  table[4 * 4 + 3] = 1;  // differs from entry 3 in its fourth byte only
  const Bytes bmp = test::make_bmp(2, 1, 8, {}, table, [](int x, int) { return 3 + x; });
  auto image = parse_bmp(bmp);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->index(1, 0), image->index(0, 0));
  EXPECT_EQ(image->colours_used, 2u);  // (254, 254, 254) and the zeroed rest
}

TEST(BitmapLoading, NewImage) {
  const Bytes bmp = to_bmp(new_image());
  EXPECT_EQ(bmp.size(), kNewImageSize);
  auto image = parse_bmp(bmp);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->colour(63, 63), (Rgb{255, 255, 255}));
}

TEST(BitmapLoading, HeaderTextOfAFixture) {
  Bytes table = entries({{1, 2, 3}, {255, 128, 0}});
  table[3] = 7;
  const Bytes bmp = test::make_bmp(3, 2, 8, {}, table, [](int, int) { return 1; });
  EXPECT_EQ(header_text(bmp),
            "BITMAPFILEHEADER:\nbfType = 0x4d42\nbfSize = 70\nbfOffBits = 62"
            "\n\nBITMAPINFOHEADER:\nbiSize = 40\nbiWidth = 3\nbiHeight = 2\nbiPlanes = 1\nbiBitCount = 8"
            "\nbiCompression = 0\nbiSizeImage = 8\nbiXPelsPerMeter = 0\nbiYPelsPerMeter = 0\nbiClrUsed = 2"
            "\nbiClrImportant = 0\n\nCOLORS:\n0:  (1,2,3,7)\n1:  (255,128,0,0)");
  const Bytes deep = test::make_bmp(1, 1, 24, [](int, int) { return test::Rgb{}; });
  EXPECT_EQ(header_text(deep).find("COLORS"), std::string::npos);
}

TEST(BitmapLoading, DamagedFilesAreRefused) {
  const Bytes good = test::make_bmp(4, 4, 24, [](int, int) { return test::Rgb{1, 2, 3}; });
  ASSERT_TRUE(parse_bmp(good));
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  const Case cases[] = {
      {"offset beyond the file", [](Bytes& b) { le32(&b[10], uint32_t(b.size() + 1)); }},
      {"huge offset", [](Bytes& b) { le32(&b[10], 0xffffffffu); }},
      {"rows beyond the file", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"zero width", [](Bytes& b) { le32(&b[18], 0); }},
      {"zero height", [](Bytes& b) { le32(&b[22], 0); }},
      {"100,000 pixels wide", [](Bytes& b) { le32(&b[18], 100000); }},
      {"most negative height", [](Bytes& b) { le32(&b[22], 0x80000000u); }},
      {"compressed", [](Bytes& b) { le32(&b[30], 1); }},
      {"16 bits", [](Bytes& b) { le16(&b[28], 16); }},
      {"info header past the offset", [](Bytes& b) { le32(&b[14], 0x7fffffff); }},
      {"cut header", [](Bytes& b) { b.resize(53); }},
      {"not BM", [](Bytes& b) { b[0] = 'X'; }},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    EXPECT_FALSE(parse_bmp(b)) << c.name;
  }
  // A table longer than the room before the pixels reads only what is there.
  Bytes low = make_low_bmp(2, 1, 4, entries({{0, 0, 255}}), [](int x, int) { return x * 7; });
  le32(&low[46], 16);
  auto image = parse_bmp(low);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->index(0, 0), 12);
  EXPECT_EQ(image->index(1, 0), 0);  // entry 7 lies beyond the table: black
}

TEST(BitmapLoading, TopDownRowsAreTurned) {
  Bytes bmp = test::make_bmp(2, 2, 24, [](int, int y) { return test::Rgb{uint8_t(y * 200), 0, 0}; });
  le32(&bmp[22], uint32_t(-2));
  auto image = parse_bmp(bmp);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->colour(0, 0).r, 0);  // the file's first row is now the top
  EXPECT_EQ(image->colour(0, 1).r, 200);
}

}  // namespace
}  // namespace qe::bitmap


namespace qe::bitmap {
namespace {

TEST(BitmapFiles, FailuresGiveTheirMessagesAndKeepTheImage) {
  test::TempDir dir;
  const Bytes good = test::make_bmp(3, 3, 24, [](int, int) { return test::Rgb{9, 8, 7}; });
  Bytes cut_png;
  {
    long size = 0;
    void* png = qe_convert_bmp_to_png(good.data(), long(good.size()), &size, 0);
    ASSERT_TRUE(png);
    cut_png = from_library(png, size);
    cut_png.resize(cut_png.size() - 20);
  }
  Bytes beyond = good;
  le32(&beyond[10], 4000);
  ASSERT_TRUE(test::write_file(dir.file("short.bmp"), Bytes(good.begin(), good.begin() + 40)));
  ASSERT_TRUE(test::write_file(dir.file("beyond.bmp"), beyond));
  ASSERT_TRUE(test::write_file(dir.file("cut.png"), cut_png));
  struct Case {
    std::string path, message;
  };
  const Case cases[] = {
      {dir.file("none.bmp"), "Can't find '" + dir.file("none.bmp") + "'"},
      {dir.path(), "Can't open bitmapfile\n'" + dir.path() + "'"},
      {dir.file("short.bmp"), "Error while reading bitmap\n"},
      {dir.file("beyond.bmp"), "Error while reading bitmap\n"},
      {dir.file("cut.png"), "Error while reading bitmap\n"},
  };
  for (const Case& c : cases) {
    Image image = new_image();
    std::string error;
    EXPECT_FALSE(read_image_file(c.path, image, error)) << c.path;
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(to_bmp(image).size(), kNewImageSize) << c.path;  // untouched
  }
  ASSERT_TRUE(test::write_file(dir.file("good.bmp"), good));
  Image image;
  std::string error;
  EXPECT_TRUE(read_image_file(dir.file("good.bmp"), image, error)) << error;
  EXPECT_EQ(image.colour(2, 2), (Rgb{9, 8, 7}));

  DataModule module{"kept", good};
  EXPECT_FALSE(publish(module, "a/b", good, error));
  EXPECT_EQ(error, "Can't creat datamodul\n'a/b'\n");
  EXPECT_EQ(module.name, "kept");
}

}  // namespace
}  // namespace qe::bitmap
