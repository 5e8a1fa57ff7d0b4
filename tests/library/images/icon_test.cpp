// icon_image layouts, loading icons and images, and icon files to BMP.
#include <gtest/gtest.h>

#include "library/images/bitmap_internal.h"
#include "tests/library/images/image_fixtures.h"
#include "tests/support/fixtures.h"

using namespace qe::test;

namespace {

Bytes as_bytes(const icon_image& icon) {
  const auto* p = reinterpret_cast<const uint8_t*>(&icon);
  return Bytes(p, p + sizeof icon);
}

// An icon in memory layout: a colour ramp, with pixels 3, 40 and 1000 masked.
icon_image memory_layout_icon() {
  icon_image icon = make_icon_image();
  for (int i = 0; i < 1024; i++) set_icon_colour(icon, i, (i / 3) % 15);
  for (int i : {3, 40, 1000}) {
    icon.mask[i / 8] |= uint8_t(1 << (i % 8));
    set_icon_colour(icon, i, 15);
  }
  return icon;
}

TEST(IconLayout, FileLayoutRoundTripKeepsAnImageWhoseMaskedPixelsAreColour15) {
  const icon_image original = memory_layout_icon();
  icon_image icon = original;
  EXPECT_EQ(qe_swap_icon_format(&icon, 1), 1);
  // File layout: first pixel in the high bit, masked pixels colour 0.
  EXPECT_EQ(icon.mask[0], 0x80 >> 3);
  EXPECT_EQ(icon.mask[5], 0x80 >> 0);
  EXPECT_EQ(icon_colour(icon, 3), 0);
  EXPECT_EQ(icon_colour(icon, 4), icon_colour(original, 4));
  EXPECT_EQ(qe_swap_icon_format(&icon, 0), 0);
  EXPECT_EQ(as_bytes(icon), as_bytes(original));
}

TEST(IconLayout, LoadedFilesAreNormalised) {
  TempDir dir;
  icon_image file_layout = memory_layout_icon();
  qe_swap_icon_format(&file_layout, 1);
  set_icon_colour(file_layout, 0, 9);  // in memory order bit 0 marks pixel 0, now colour 9
  file_layout.mask[0] |= 0x01;         // file layout: pixel 7 masked too
  write_file(dir.file("file.ico"), as_bytes(file_layout));
  icon_image loaded;
  EXPECT_EQ(qe_load_iconA(&loaded, dir.file("file.ico").c_str()), 1);
  EXPECT_EQ(icon_colour(loaded, 7), 15);
  EXPECT_EQ(icon_colour(loaded, 3), 15);
  EXPECT_EQ(loaded.mask[0], (1 << 3) | (1 << 7));

  const icon_image memory = memory_layout_icon();
  write_file(dir.file("memory.ico"), as_bytes(memory));
  EXPECT_EQ(qe_load_iconA(&loaded, dir.file("memory.ico").c_str()), 0);
  EXPECT_EQ(as_bytes(loaded), as_bytes(memory));
}

TEST(IconLoad, TooLongMissingOrForeignFilesGiveMinusOne) {
  TempDir dir;
  Bytes long_file = as_bytes(memory_layout_icon());
  long_file.push_back(0);
  write_file(dir.file("767.ico"), long_file);
  icon_image buffer = memory_layout_icon();
  EXPECT_EQ(qe_load_iconA(&buffer, dir.file("767.ico").c_str()), -1);
  EXPECT_EQ(as_bytes(buffer), Bytes(766, 0));
  EXPECT_EQ(qe_load_iconA(&buffer, dir.file("none.ico").c_str()), -1);
  write_file(dir.file("text.ico"), std::string("just text, no icon"));
  EXPECT_EQ(qe_load_iconA(&buffer, dir.file("text.ico").c_str()), -1);
}

TEST(ImageLoad, KeepsFilesWhoseSizeMatchesWhatTheyState) {
  TempDir dir;
  const Bytes bmp = make_bmp(6, 4, 24, [](int x, int) { return Rgb{uint8_t(x), 0, 0}; });
  Bytes padded = bmp;
  padded.resize(bmp.size() + 28);
  Bytes short_bmp(bmp.begin(), bmp.end() - 1);
  struct Case {
    const char* name;
    Bytes bytes;
    bool kept;
  } cases[] = {
      {"a.bmp", bmp, true},
      {"b.bmp", padded, true},
      {"c.bmp", short_bmp, false},
      {"d.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                      21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                      45, 46, 47, 48},
       true},
      {"e.bin", Bytes(100, 'x'), false},
      {"f.bmp", Bytes(bmp.begin(), bmp.begin() + 51), false},
  };
  for (const auto& c : cases) {
    write_file(dir.file(c.name), c.bytes);
    long size = -1;
    HeapBlock block(qe_load_imageA(dir.file(c.name).c_str(), 0, &size));
    EXPECT_EQ(block.p != nullptr, c.kept) << c.name;
    if (c.kept) {
      EXPECT_EQ(size, long(c.bytes.size()));
      EXPECT_EQ(std::memcmp(block.p, c.bytes.data(), c.bytes.size()), 0);
    }
  }
  icon_image file_layout = memory_layout_icon();
  qe_swap_icon_format(&file_layout, 1);
  set_icon_colour(file_layout, 0, 9);
  file_layout.mask[0] |= 1;
  write_file(dir.file("g.ico"), as_bytes(file_layout));
  long size = 0;
  HeapBlock icon(qe_load_imageA(dir.file("g.ico").c_str(), 0, &size));
  ASSERT_EQ(size, 766);
  EXPECT_EQ(static_cast<const icon_image*>(icon.p)->mask[0], (1 << 3) | (1 << 7));
}

// An icon file with the given entries, each (width, data).
Bytes icon_file(const std::vector<std::pair<int, Bytes>>& entries) {
  Bytes out(6 + 16 * entries.size(), 0);
  out[2] = 1;
  out[4] = uint8_t(entries.size());
  for (size_t i = 0; i < entries.size(); i++) {
    uint8_t* e = &out[6 + 16 * i];
    e[0] = e[1] = uint8_t(entries[i].first);
    le16(e + 4, 1);
    le16(e + 6, 32);
    le32(e + 8, uint32_t(entries[i].second.size()));
    le32(e + 12, uint32_t(out.size()));
    out.insert(out.end(), entries[i].second.begin(), entries[i].second.end());
  }
  return out;
}

// The data of a 32-bit entry: info header (height doubled), pixels, mask.
Bytes argb_entry(int w, uint8_t blue) {
  Bytes d(40 + size_t(w) * w * 4 + size_t(w) * w / 8, 0);
  le32(&d[0], 40);
  le32(&d[4], uint32_t(w));
  le32(&d[8], uint32_t(2 * w));
  le16(&d[12], 1);
  le16(&d[14], 32);
  for (int i = 0; i < w * w; i++) d[40 + 4 * i] = blue, d[43 + 4 * size_t(i)] = 255;
  return d;
}

TEST(IconToBmp, ChoosesTheWantedOrWidestEntry) {
  const Bytes file = icon_file({{16, argb_entry(16, 1)}, {48, argb_entry(48, 2)}, {32, argb_entry(32, 3)}});
  struct Case {
    int flags, entry, width;
    uint8_t blue;
  } cases[] = {{32, 2, 32, 3}, {16, 0, 16, 1}, {0, 1, 48, 2}, {24, 1, 48, 2}};
  for (const auto& c : cases) {
    long size = 0;
    int entry = -1;
    HeapBlock bmp(qe_convert_icon_to_bmp(file.data(), long(file.size()), &size, &entry, c.flags));
    ASSERT_NE(bmp.p, nullptr) << c.flags;
    EXPECT_EQ(entry, c.entry);
    qe_bitmap_infoheader info;
    qe_read_bitmap_structur(intptr_t(bmp.p), nullptr, &info);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.width);
    EXPECT_EQ(size, long(argb_entry(c.width, 0).size() + 14));
    EXPECT_EQ(bmp_pixel(bmp.bytes(), 0, 0).b, c.blue);
  }
}

TEST(IconToBmp, IconImageBecomesA32BitBmpWithTransparentMaskedPixels) {
  const icon_image icon = memory_layout_icon();
  long size = 0;
  int entry = -1;
  HeapBlock bmp(qe_convert_icon_to_bmp(&icon, 766, &size, &entry, 0));
  ASSERT_NE(bmp.p, nullptr);
  EXPECT_EQ(size, 4150);
  EXPECT_EQ(entry, 0);
  const uint8_t* pixels = bmp.bytes() + 54;
  EXPECT_EQ(pixels[4 * 3 + 3], 0);  // masked: all zero
  EXPECT_EQ(pixels[4 * 3 + 2], 0);
  const int c = icon_colour(icon, 4);
  EXPECT_EQ(pixels[4 * 4 + 2], icon.palette[4 * c + 2]);
  EXPECT_EQ(pixels[4 * 4 + 3], 255);
}

TEST(IconToBmp, PngEntriesAreDecoded) {
  std::vector<Bytes> rows(2, Bytes{10, 20, 30, 40, 50, 60});
  const Bytes png = make_png(2, 2, PNG_COLOR_TYPE_RGB, 8, rows);
  const Bytes file = icon_file({{0, png}});
  long size = 0;
  HeapBlock bmp(qe_convert_icon_to_bmp(file.data(), long(file.size()), &size, nullptr, 0));
  ASSERT_NE(bmp.p, nullptr);
  EXPECT_EQ(bmp_pixel(bmp.bytes(), 1, 1), (Rgb{40, 50, 60}));
}

TEST(IconToBmp, EntriesOutsideTheDataGiveNothing) {
  Bytes file = icon_file({{32, argb_entry(32, 3)}});
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"pixels cut short", [](Bytes& b) { b.resize(b.size() - 200); }},
      {"offset beyond the file", [](Bytes& b) { le32(&b[18], 0x00FFFFF0); }},
      {"no entries", [](Bytes& b) { b[4] = 0; }},
      {"negative entry count", [](Bytes& b) { b[4] = 0xFF; }},
      {"four-bit entry", [](Bytes& b) { le16(&b[22 + 14], 4); }},
  };
  for (const auto& c : cases) {
    Bytes bad = file;
    c.damage(bad);
    long size = 9;
    HeapBlock bmp(qe_convert_icon_to_bmp(bad.data(), long(bad.size()), &size, nullptr, 32));
    EXPECT_EQ(bmp.p, nullptr) << c.what;
    EXPECT_EQ(size, 0) << c.what;
  }
}

}  // namespace
