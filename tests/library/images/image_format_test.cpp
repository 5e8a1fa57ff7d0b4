// BMP headers and their byte order, bytes per line, image types by content and
// by name, icon directory entries and stated sizes.
#include <gtest/gtest.h>

#include <string>

#include "library/images/bitmap_internal.h"
#include "library/files/files.h"
#include "tests/library/images/image_fixtures.h"
#include "tests/support/fixtures.h"

using namespace qe::test;

namespace {

TEST(ImageType, DetectsByContent) {
  struct Case {
    std::string bytes;
    int type;
  } cases[] = {
      {"BM", 0},
      {"mb", 0},
      {"bM", 0},
      {"Mb", 0},
      {"BB", -1},
      {"gif89a", -1},
      {"GIF89a", -1},
      {std::string("\xFF\xD8\xFF\xE0", 4), 11},
      {std::string("\x89PNG\r\n", 6), 10},
      {std::string("\0\0\1\0\1\0", 6) + std::string(12, '\0') + std::string("\x16", 1), 12},
      {std::string("\0\0\1\0\1\0", 6) + std::string(12, '\0') + std::string("\x15", 1), -1},  // offset below 22
      {std::string("\0\0\1\0\0\0", 6) + std::string(12, '\0') + std::string("\x16", 1), -1},  // no entries
      {std::string("\2\0\0\0\x34\0\0\0", 8), 6},
      {std::string("\0\0\0\2\0\0\0\x34", 8), 6},  // other byte order
      {std::string("\2\0\0\0\x35\0\0\0", 8), -1},
  };
  for (const auto& c : cases) {
    std::string padded = c.bytes + std::string(32, '\x7f');
    EXPECT_EQ(qe_get_image_type(padded.data()), c.type) << c.bytes;
  }
  EXPECT_EQ(qe_get_image_type(nullptr), -1);
  EXPECT_EQ(qe_get_image_type(reinterpret_cast<const void*>(intptr_t(17))), -1);
}

TEST(ImageType, SizedDetectionNeedsTheBytesItTests) {
  const uint8_t png[] = {0x89, 0x50, 0x4E};
  EXPECT_EQ(qe::image::image_type(png, sizeof png), -1);
  const uint8_t icon[] = {0, 0, 1, 0, 1, 0};
  EXPECT_EQ(qe::image::image_type(icon, sizeof icon), -1);
}

TEST(ImageType, ByExtension) {
  struct Case {
    const char* name;
    int type;
  } cases[] = {{"a.bmp", 0},        {"A.BMP", 0},       {"vec.qvo", 6},  {"x.png", 10},     {"x.PnG", 10},
               {"PHOTO.JPEG", 11},  {"photo.jpg", 11},  {"i.ico", 12},   {"a.tiff", -1},    {"a.gif", -1},
               {"mb", -1},          {"noext", -1},      {"a.jp", -1},    {"dir.png/x", -1}, {"a.b.jpg", 11},
               {"a.JPEg", 11}};
  for (const auto& c : cases) {
    EXPECT_EQ(qe_get_bitmap_formatA(c.name), c.type) << c.name;
    std::u16string wide(c.name, c.name + std::strlen(c.name));
    EXPECT_EQ(qe_get_bitmap_formatW(wide.c_str()), c.type) << c.name;
  }
  EXPECT_EQ(qe_get_bitmap_formatA(nullptr), -1);
}

TEST(BytesPerLine, ByDepth) {
  struct Case {
    long width, bits, bytes;
  } cases[] = {{1, 24, 4},  {5, 24, 16}, {4, 24, 12}, {1, 1, 4},   {32, 1, 4},  {33, 1, 8},  {1, 4, 4},
               {8, 4, 4},   {9, 4, 8},   {1, 8, 4},   {5, 8, 8},   {1, 16, 4},  {3, 15, 8},  {3, 32, 12},
               {7, 12, 7},  {0, 24, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(qe_calculate_bytesperline(c.width, c.bits), c.bytes) << c.width << "x" << c.bits;
}

TEST(BmpHeader, ByteOrderRuleAppliesToBothDirectionsOnly) {
  qe_bitmap_fileheader file{0x4D42, 1000, 7, 9, 54};
  EXPECT_EQ(qe_swap_fileheader(&file, 1), 0);  // offset 54 reads as written
  file.offset = __builtin_bswap32(54);
  file.size = __builtin_bswap32(1000);
  file.type = __builtin_bswap16(0x4D42);
  qe_bitmap_fileheader other = file;
  EXPECT_EQ(qe_swap_fileheader(&other, 2), 0);
  EXPECT_EQ(other.offset, file.offset);
  EXPECT_EQ(qe_swap_fileheader(&file, 0), 1);
  EXPECT_EQ(file.offset, 54u);
  EXPECT_EQ(file.size, 1000u);
  EXPECT_EQ(file.type, 0x4D42);
  EXPECT_EQ(file.reserved1, 7);  // reserved words are left

  qe_bitmap_infoheader info{40, 3, -2, 1, 24, 0, 24, 11, 12, 0, 0};
  EXPECT_EQ(qe_swap_bitmapinfo(&info, 1), 0);
  qe_bitmap_infoheader swapped = info;
  swapped.size = __builtin_bswap32(40);
  swapped.width = int32_t(__builtin_bswap32(3));
  swapped.height = int32_t(__builtin_bswap32(uint32_t(-2)));
  swapped.planes = __builtin_bswap16(1);
  swapped.bit_count = __builtin_bswap16(24);
  swapped.image_size = __builtin_bswap32(24);
  swapped.x_pels_per_meter = int32_t(__builtin_bswap32(11));
  swapped.y_pels_per_meter = int32_t(__builtin_bswap32(12));
  EXPECT_EQ(qe_swap_bitmapinfo(&swapped, 1), 1);
  EXPECT_EQ(std::memcmp(&swapped, &info, sizeof info), 0);
}

TEST(BmpHeader, ReadsEitherOrderAndRecomputesSizes) {
  Bytes bmp = make_bmp(5, 3, 24, [](int, int) { return Rgb{1, 2, 3}; });
  le32(&bmp[2], 1);       // a wrong file size
  le32(&bmp[34], 99999);  // a wrong image size
  qe_bitmap_fileheader file;
  qe_bitmap_infoheader info;
  EXPECT_EQ(qe_read_bitmap_structur(intptr_t(bmp.data()), &file, &info), 54);
  EXPECT_EQ(info.image_size, 48u);
  EXPECT_EQ(file.size, 102u);
  EXPECT_EQ(qe_calculate_bitmap_size(intptr_t(bmp.data())), 102);

  // The same header written big-endian.
  Bytes big(bmp.begin(), bmp.begin() + 54);
  auto swap_at = [&](size_t at, int n) { std::reverse(big.begin() + long(at), big.begin() + long(at + n)); };
  for (auto [at, n] : {std::pair{0, 2}, {2, 4}, {10, 4}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}, {30, 4},
                       {34, 4}, {38, 4}, {42, 4}, {46, 4}, {50, 4}})
    swap_at(size_t(at), n);
  qe_bitmap_fileheader file2;
  qe_bitmap_infoheader info2;
  EXPECT_EQ(qe_read_bitmap_structur(intptr_t(big.data()), &file2, &info2), 54);
  EXPECT_EQ(info2.width, 5);
  EXPECT_EQ(info2.height, 3);
  EXPECT_EQ(info2.bit_count, 24);
  EXPECT_EQ(file2.offset, 54u);
  EXPECT_EQ(file2.size, 102u);
}

TEST(BmpHeader, NegativeHeightCountsRowsAndHugeSizesSaturate) {
  Bytes bmp = make_bmp(5, 3, 24, [](int, int) { return Rgb{}; });
  le32(&bmp[22], uint32_t(-3));
  EXPECT_EQ(qe_calculate_bitmap_size(intptr_t(bmp.data())), 102);
  le32(&bmp[18], 0x7FFFFFFF);
  le32(&bmp[22], 0x7FFFFFFF);
  EXPECT_EQ(qe_calculate_bitmap_size(intptr_t(bmp.data())), long(0xFFFFFFFFu));
}

TEST(BmpHeader, WritesToMemoryAndFiles) {
  TempDir dir;
  const qe_bitmap_fileheader file{0x4D42, 70, 0, 0, 54};
  const qe_bitmap_infoheader info{40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0};
  uint8_t memory[54] = {};
  EXPECT_EQ(qe_write_bitmap_structur(intptr_t(memory), &file, &info), 54);
  EXPECT_EQ(memory[0], 'B');
  EXPECT_EQ(memory[10], 54);
  EXPECT_EQ(memory[18], 2);

  const int id = qe_creatA(dir.file("h.bmp").c_str(), 0x600);
  ASSERT_GE(id, 16);
  qe_write(id, "xxxxxxxx", 8);
  EXPECT_EQ(qe_write_bitmap_structur(id, &file, &info), 54);  // positioned to 0 first
  qe_close(id);
  const Bytes written = read_file(dir.file("h.bmp"));
  ASSERT_EQ(written.size(), 54u);
  EXPECT_EQ(std::memcmp(written.data(), memory, 54), 0);

  qe_bitmap_infoheader back{};
  EXPECT_EQ(qe_get_bitmap_infoheader_from_fileA(dir.file("h.bmp").c_str(), &back), 0);
  EXPECT_EQ(back.width, 2);
  EXPECT_EQ(qe_get_bitmap_infoheader_from_fileA(dir.file("missing.bmp").c_str(), &back), -1);
  write_file(dir.file("short.bmp"), std::string("BM123"));
  EXPECT_EQ(qe_get_bitmap_infoheader_from_fileA(dir.file("short.bmp").c_str(), &back), -1);
}

TEST(BmpParse, RefusesWhatDoesNotFitTheData) {
  const Bytes good = make_bmp(4, 3, 8, {}, Bytes(1024, 0), [](int x, int) { return x; });
  ASSERT_TRUE(qe::image::parse_bmp(good));
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"truncated pixels", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"width x height overflows", [](Bytes& b) { le32(&b[18], 0x7FFFFFFF), le32(&b[22], 0x7FFFFFFF); }},
      {"height overflows alone", [](Bytes& b) { le32(&b[22], 0x40000000); }},
      {"zero width", [](Bytes& b) { le32(&b[18], 0); }},
      {"negative width", [](Bytes& b) { le32(&b[18], uint32_t(-4)); }},
      {"offset beyond the file", [](Bytes& b) { le32(&b[10], 0x00FFFFFF); }},
      {"offset inside the header", [](Bytes& b) { le32(&b[10], 20); }},
      {"palette longer than the file", [](Bytes& b) { le32(&b[14], 0x000FFFFF); }},
      {"unknown depth", [](Bytes& b) { le16(&b[28], 7); }},
      {"run-length compression", [](Bytes& b) { le32(&b[30], 1); }},
      {"not a BMP", [](Bytes& b) { b[0] = 'X'; }},
  };
  for (const auto& c : cases) {
    Bytes bad = good;
    c.damage(bad);
    EXPECT_FALSE(qe::image::parse_bmp(bad)) << c.what;
  }
  EXPECT_FALSE(qe::image::parse_bmp(Bytes(good.begin(), good.begin() + 53)));
}

TEST(IconEntry, ReadsEntriesInEitherOrder) {
  Bytes ico(6 + 32 + 100, 0);
  ico[2] = 1;
  ico[4] = 2;
  uint8_t* e0 = &ico[6];
  e0[0] = 16, e0[1] = 16, e0[2] = 16;
  le16(e0 + 4, 1), le16(e0 + 6, 4), le32(e0 + 8, 40), le32(e0 + 12, 38);
  uint8_t* e1 = &ico[22];
  e1[0] = 32, e1[1] = 32;
  // The second entry in big-endian order: its data size reads above 0xFFFFFF.
  e1[4] = 0, e1[5] = 1, e1[6] = 0, e1[7] = 32;
  e1[8] = 0, e1[9] = 0, e1[10] = 0, e1[11] = 60;
  e1[12] = 0, e1[13] = 0, e1[14] = 0, e1[15] = 78;
  qe_icon_entry entry{};
  EXPECT_EQ(qe_read_icon_structur(ico.data(), &entry, 0), 0);
  EXPECT_EQ(entry.data_offset, 38u);
  EXPECT_EQ(qe_read_icon_structur(ico.data(), &entry, 1), 1);
  EXPECT_EQ(entry.bit_count, 32);
  EXPECT_EQ(entry.data_size, 60u);
  EXPECT_EQ(entry.data_offset, 78u);
  EXPECT_EQ(qe_read_icon_structur(ico.data(), &entry, 2), -1);
  EXPECT_EQ(qe_read_icon_structur(ico.data(), &entry, -1), -1);
  EXPECT_EQ(qe_get_image_size(ico.data()), 138);
  // A directory longer than the data states nothing.
  EXPECT_EQ(qe::image::stated_size(ico.data(), 30), 0);
  ico[4] = 0x80;  // a negative count
  EXPECT_EQ(qe_read_icon_structur(ico.data(), &entry, 0), -1);
}

TEST(ImageSize, ByType) {
  const Bytes bmp = make_bmp(3, 2, 24, [](int, int) { return Rgb{}; });
  EXPECT_EQ(qe_get_image_size(bmp.data()), long(bmp.size()));
  const Bytes other(64, 'x');
  EXPECT_EQ(qe_get_image_size(other.data()), 0);
}

}  // namespace
