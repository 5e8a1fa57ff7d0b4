// Dithering to a palette and rewriting BMP files to another depth.
#include <gtest/gtest.h>

#include "library/images/bitmap_internal.h"
#include "tests/library/images/image_fixtures.h"
#include "tests/support/fixtures.h"

using namespace qe::test;

namespace {

// 24-bit pixels in storage order: stored row 0 first.
Bytes stored_order_bmp(const std::vector<std::vector<Rgb>>& stored_rows, int bits = 24) {
  const int h = int(stored_rows.size()), w = int(stored_rows[0].size());
  return make_bmp(w, h, bits, [&](int x, int y) { return stored_rows[size_t(h - 1 - y)][size_t(x)]; });
}

uint8_t index_at(const uint8_t* bmp8, int x, int stored_row) {
  const size_t line = size_t(qe_calculate_bytesperline(qe::image::le32(bmp8 + 18), 8));
  return bmp8[1078 + size_t(stored_row) * line + size_t(x)];
}

TEST(Dither, FourByTwoGivesTheHandComputedIndices) {
  // Row 0: red and black are exact; 200-grey takes CCCCCC (65) with error -4,
  // whose 7/16 share (-28 >> 4 = -2) turns 10-grey into 8-grey, black (0).
  // Row 1: green exact; 100-grey less the 1/16 share is 99: 666666 (62), since
  // 646464 is entry 80, which the search skips; (0,70,150) with its shares
  // goes to 004C99 (70); 250-grey plus shares goes to F4F4F4 (34).
  const Bytes bmp = stored_order_bmp({{{255, 0, 0}, {0, 0, 0}, {200, 200, 200}, {10, 10, 10}},
                                      {{0, 255, 0}, {100, 100, 100}, {0, 70, 150}, {250, 250, 250}}});
  HeapBlock out(qe_dither(bmp.data(), 8, nullptr, 0));
  ASSERT_NE(out.p, nullptr);
  const int expected[2][4] = {{9, 0, 65, 0}, {10, 62, 70, 34}};
  for (int row = 0; row < 2; row++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(index_at(out.bytes(), x, row), expected[row][x]) << x << "," << row;

  qe_bitmap_fileheader file;
  qe_bitmap_infoheader info;
  qe_read_bitmap_structur(intptr_t(out.p), &file, &info);
  EXPECT_EQ(file.offset, 1078u);
  EXPECT_EQ(info.bit_count, 8);
  EXPECT_EQ(info.colors_used, 256u);
  EXPECT_EQ(info.colors_important, 256u);
  EXPECT_EQ(file.size, 1078u + 8u);
  // The default palette sits at offset 54: entry 9 is FF0000, 150 on are empty.
  EXPECT_EQ(out.bytes()[54 + 4 * 9 + 2], 0xFF);
  EXPECT_EQ(out.bytes()[54 + 4 * 150 + 2], 0);
}

TEST(Dither, APurePaletteColourKeepsItsIndexEverywhere) {
  const uint8_t* palette = qe::image::default_palette();
  for (int entry = 0; entry < qe::image::kDefaultPaletteCount; entry++) {
    if (entry == 35 || (entry >= 77 && entry <= 80)) continue;
    // A duplicate earlier in the table wins the tie.
    const uint8_t* e = palette + 4 * entry;
    const int first = qe::image::nearest_entry(palette, entry + 1, e[2], e[1], e[0]);
    const Rgb colour{e[2], e[1], e[0]};
    const Bytes bmp = make_bmp(5, 3, 32, [&](int, int) { return colour; });
    HeapBlock out(qe_dither(bmp.data(), 8, nullptr, 0));
    ASSERT_NE(out.p, nullptr);
    for (int row = 0; row < 3; row++)
      for (int x = 0; x < 5; x++) ASSERT_EQ(index_at(out.bytes(), x, row), first) << "entry " << entry;
  }
}

TEST(Dither, SkippedEntriesAreNeverChosen) {
  const uint8_t* palette = qe::image::default_palette();
  // 646464 is entry 80 and D2D0C8 entry 35: neither may come out.
  EXPECT_EQ(qe::image::nearest_entry(palette, 150, 0x64, 0x64, 0x64), 62);
  EXPECT_NE(qe::image::nearest_entry(palette, 150, 0xD2, 0xD0, 0xC8), 35);
}

TEST(Dither, GivenPaletteAndRefusals) {
  const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  const Bytes bmp = make_bmp(2, 1, 24, [](int x, int) { return x ? Rgb{250, 250, 250} : Rgb{3, 3, 3}; });
  HeapBlock out(qe_dither(bmp.data(), 8, palette, 2));
  ASSERT_NE(out.p, nullptr);
  EXPECT_EQ(index_at(out.bytes(), 0, 0), 0);
  EXPECT_EQ(index_at(out.bytes(), 1, 0), 1);
  const Bytes bmp8 = make_bmp(2, 1, 8, {}, Bytes(1024, 0), [](int, int) { return 0; });
  EXPECT_EQ(qe_dither(bmp8.data(), 8, nullptr, 0), nullptr);
  EXPECT_EQ(qe_dither(bmp.data(), 4, nullptr, 0), nullptr);
  EXPECT_EQ(qe_dither(nullptr, 8, nullptr, 0), nullptr);
}

TEST(ConvertBitmap, EightBitsWithAFewColoursGetsAnExactPalette) {
  TempDir dir;
  const std::string path = dir.file("few.bmp");
  const Rgb colours[3] = {{10, 20, 30}, {0xFE, 0xFE, 0xFE}, {0xFF, 0xFF, 0xFF}};
  const Bytes bmp = make_bmp(7, 3, 24, [&](int x, int y) { return colours[(x + y) % 3]; });
  write_file(path, bmp);
  EXPECT_EQ(qe_convert_bitmapA(path.c_str(), 8), 0);
  const Bytes out = read_file(path);
  qe_bitmap_fileheader file;
  qe_bitmap_infoheader info;
  qe_read_bitmap_structur(intptr_t(out.data()), &file, &info);
  EXPECT_EQ(info.bit_count, 8);
  EXPECT_EQ(file.offset, 1078u);
  ASSERT_EQ(out.size(), 1078u + 8 * 3);
  // FE FE FE keeps its own entry beside FF FF FF.
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 7; x++) EXPECT_EQ(bmp_pixel(out.data(), x, y), colours[(x + y) % 3]) << x << "," << y;

  // And back to 24 bits through the palette.
  EXPECT_EQ(qe_convert_bitmapA(path.c_str(), 24), 0);
  EXPECT_EQ(read_file(path), bmp);
  EXPECT_EQ(qe_convert_bitmapA(path.c_str(), 24), 0);  // already there
  EXPECT_EQ(read_file(path), bmp);
}

TEST(ConvertBitmap, ManyColoursAreDitheredWithTheDefaultPalette) {
  TempDir dir;
  const std::string path = dir.file("many.bmp");
  const Bytes bmp = make_bmp(40, 10, 24, [](int x, int y) { return Rgb{uint8_t(x * 6), uint8_t(y * 25), 77}; });
  write_file(path, bmp);
  EXPECT_EQ(qe_convert_bitmapA(path.c_str(), 8), 0);
  const Bytes out = read_file(path);
  HeapBlock dithered(qe_dither(bmp.data(), 8, nullptr, 0));
  ASSERT_EQ(out.size(), size_t(qe_calculate_bitmap_size(intptr_t(dithered.p))));
  EXPECT_EQ(std::memcmp(out.data(), dithered.p, out.size()), 0);
}

// An exact palette holds at most 255 colours: 256 are dithered.
TEST(ConvertBitmap, TwoHundredFiftySixColoursAreDithered) {
  struct Case {
    int colours;
    bool dithered;
  } cases[] = {{255, false}, {256, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    TempDir dir;
    const std::string path = dir.file("edge.bmp");
    // Colours that differ in their top five bits; the pixels beyond repeat the first.
    auto colour = [&](int x, int y) {
      const int k = (y * 16 + x) % c.colours;
      return Rgb{uint8_t((k & 31) << 3), uint8_t((k >> 5) << 3), 8};
    };
    const Bytes bmp = make_bmp(16, 16, 24, colour);
    write_file(path, bmp);
    EXPECT_EQ(qe_convert_bitmapA(path.c_str(), 8), 0);
    const Bytes out = read_file(path);
    HeapBlock dithered(qe_dither(bmp.data(), 8, nullptr, 0));
    const bool same = out.size() == size_t(qe_calculate_bitmap_size(intptr_t(dithered.p))) &&
                      std::memcmp(out.data(), dithered.p, out.size()) == 0;
    EXPECT_EQ(same, c.dithered);
    if (!c.dithered) {
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) EXPECT_EQ(bmp_pixel(out.data(), x, y), colour(x, y)) << x << "," << y;
    }
  }
}

TEST(ConvertBitmap, FailuresAreReported) {
  TempDir dir;
  EXPECT_EQ(qe_convert_bitmapA(dir.file("missing.bmp").c_str(), 8), -1);
  write_file(dir.file("bad.bmp"), std::string("BM not really"));
  EXPECT_EQ(qe_convert_bitmapA(dir.file("bad.bmp").c_str(), 8), -1);
  EXPECT_EQ(qe_convert_bitmapA(dir.file("bad.bmp").c_str(), 16), -1);
}

}  // namespace
