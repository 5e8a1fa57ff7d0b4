// The pool editor's remembered directories and the tidying and loading of BMPs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/shared/pools/pool_files.h"
#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "tests/support/fixtures.h"

using namespace qe::pools;
using Bytes = std::vector<unsigned char>;

namespace {

class LastDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("USER_PATH", dir_.path().c_str(), 1);
    char16_t user[QE_USER_PATH_BUFFER] = {};
    ASSERT_GT(qe_get_sarvint9_user_pathW(user), 0);
    for (const char16_t* p = user; *p; ++p) user_ += static_cast<char>(*p);
  }
  void TearDown() override { ::unsetenv("USER_PATH"); }
  std::string file(const char* name) const { return user_ + name; }
  static std::u16string read(DirKind kind) {
    char16_t buffer[300] = {};
    read_last_dir(kind, buffer, 300);
    return buffer;
  }

  qe::test::TempDir dir_;
  std::string user_;
};

Bytes utf16le(const std::u16string& s) {
  Bytes b;
  for (char16_t c : s) b.push_back(static_cast<unsigned char>(c & 0xFF)), b.push_back(static_cast<unsigned char>(c >> 8));
  b.push_back(0), b.push_back(0);
  return b;
}

TEST_F(LastDirTest, WritesTheDirectoryOfAFileOfItsKind) {
  struct Case {
    DirKind kind;
    const char* file;
    std::u16string path, stored;
  } const cases[] = {
      {DirKind::bitmap, "/QeResEdBitmap.cfg", u"C:/pics/logo.bmp", u"C:/pics"},
      {DirKind::bitmap, "/QeResEdBitmap.cfg", u"/home/a/pics", u"/home/a/pics"},
      {DirKind::icon, "/QeResEdIcon.cfg", u"D:\\icons\\OK.ICO", u"D:\\icons"},
      {DirKind::icon, "/QeResEdIcon.cfg", u"/v/shape.qvo", u"/v/shape.qvo"},
      {DirKind::vector, "/QeResEdVectorObject.cfg", u"/v/shape.qvo", u"/v"},
      {DirKind::vector, "/QeResEdVectorObject.cfg", u"a.qvo", u"a.qvo"},
  };
  for (const Case& c : cases) {
    write_last_dir(c.kind, c.path.c_str());
    EXPECT_EQ(qe::test::read_file(file(c.file)), utf16le(c.stored)) << c.file;
    EXPECT_EQ(std::u16string(last_dir(c.kind)), c.stored);
    write_last_dir(c.kind, u"");
    EXPECT_EQ(read(c.kind), u"");
    ASSERT_TRUE(qe::test::write_file(file(c.file), utf16le(c.stored)));
    EXPECT_EQ(read(c.kind), c.stored);
  }
  write_last_bitmap_dir(u"C:/pics/logo.bmp");
  EXPECT_EQ(qe::test::read_file(file("/QeResEdBitmap.cfg")).size(), 16u);
}

TEST_F(LastDirTest, ReadsOddShortAndLongFilesSafely) {
  const std::string path = file("/QeResEdIcon.cfg");
  write_last_icon_dir(u"/kept");
  // An empty file keeps what was remembered.
  ASSERT_TRUE(qe::test::write_file(path, Bytes{}));
  EXPECT_EQ(read(DirKind::icon), u"/kept");
  // An odd last byte is dropped.
  ASSERT_TRUE(qe::test::write_file(path, Bytes{'/', 0, 'a', 0, 'b'}));
  EXPECT_EQ(read(DirKind::icon), u"/a");
  // A long file without a terminator is cut at 255 units.
  ASSERT_TRUE(qe::test::write_file(path, Bytes(2000, 'x')));
  EXPECT_EQ(read(DirKind::icon), std::u16string(255, u'\u7878'));
  // A small caller's buffer gets a terminated start.
  char16_t small[4];
  read_last_icon_dir(small, 4);
  EXPECT_EQ(std::u16string(small), std::u16string(3, u'\u7878'));
  // A missing file keeps the directory.
  std::remove(path.c_str());
  EXPECT_EQ(read(DirKind::icon).size(), 255u);
}

// An 8-bit BMP of w x h pixels with the given palette entries and pixels.
Bytes bmp8(int w, int h, const std::vector<std::pair<int, uint32_t>>& colours, const Bytes& pixels) {
  const int line = (w + 3) & ~3;
  Bytes b(1078 + static_cast<size_t>(line) * h, 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, 1078, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 8, 2);
  put(46, 256, 4);
  for (auto [index, bgr0] : colours) put(54 + 4 * static_cast<size_t>(index), bgr0, 4);
  for (size_t i = 0; i < pixels.size() && 1078 + i < b.size(); ++i) b[1078 + i] = pixels[i];
  return b;
}

uint32_t word(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

TEST(TidyBmpPalette, KeepsTheUsedColoursOnceEach) {
  // Colours 5 and 200 are equal; 9 differs; none is (0, 0, 0, 0).
  Bytes b = bmp8(4, 1, {{5, 0x00112233}, {9, 0x00445566}, {200, 0x00112233}, {7, 0x00FFFFFF}}, {200, 9, 5, 200});
  ASSERT_EQ(tidy_bmp_palette(b.data(), static_cast<long>(b.size())), 1);
  EXPECT_EQ(word(b, 54), 0x00112233u);
  EXPECT_EQ(word(b, 58), 0x00445566u);
  EXPECT_EQ(word(b, 62), 0u);
  for (size_t at = 66; at < 1078; at += 4) ASSERT_EQ(word(b, at), 0u) << at;
  EXPECT_EQ(word(b, 46), 3u);
  EXPECT_EQ(word(b, 50), 3u);
  EXPECT_EQ(Bytes(b.begin() + 1078, b.begin() + 1082), (Bytes{0, 1, 0, 0}));
}

TEST(TidyBmpPalette, LeavesOtherAndLyingPicturesAlone) {
  const Bytes good = bmp8(4, 2, {{1, 0x00010203}}, {1, 1, 1, 1, 1, 1, 1, 1});
  auto with = [&](size_t at, uint32_t v, int n) {
    Bytes b = good;
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    return b;
  };
  struct Case {
    const char* what;
    Bytes bmp;
  } const cases[] = {
      {"4 bits", with(28, 4, 2)},
      {"compressed", with(30, 1, 4)},
      {"height 0", with(22, 0, 4)},
      {"image size past the file", with(34, 100000, 4)},
      {"rows past the file", with(22, 5000, 4)},
      {"pixels elsewhere", with(10, 54, 4)},
      {"no BMP", with(0, 'X', 1)},
      {"header only", Bytes(good.begin(), good.begin() + 1000)},
  };
  for (const Case& c : cases) {
    Bytes b = c.bmp;
    EXPECT_EQ(tidy_bmp_palette(b.data(), static_cast<long>(b.size())), 0) << c.what;
    EXPECT_EQ(b, c.bmp) << c.what;
  }
  // Over 256 colours claimed changes nothing of the layout: the counts are rewritten.
  Bytes many = with(46, 100000, 4);
  EXPECT_EQ(tidy_bmp_palette(many.data(), static_cast<long>(many.size())), 1);
  EXPECT_EQ(word(many, 46), 2u);
  EXPECT_EQ(tidy_bmp_palette(nullptr, 5000), 0);
}

TEST(StandardPalette, HoldsTheSixteenColoursAsBgr) {
  uint8_t p[64];
  set_standard_palette(p);
  EXPECT_EQ(Bytes(p, p + 8), (Bytes{0, 0, 0, 0, 0, 0, 191, 0}));
  EXPECT_EQ(Bytes(p + 28, p + 36), (Bytes{128, 128, 128, 0, 192, 192, 192, 0}));
  EXPECT_EQ(Bytes(p + 60, p + 64), (Bytes{255, 255, 255, 0}));
}

TEST(LoadPictureAsBmp, TidiesBmpsAndRefusesBrokenFiles) {
  qe::test::TempDir dir;
  const std::string bmp = dir.file("three.bmp");
  ASSERT_TRUE(qe::test::write_file(bmp, bmp8(4, 1, {{5, 0x00112233}, {9, 0x00445566}}, {5, 9, 9, 5})));
  const std::u16string wide(bmp.begin(), bmp.end());
  long size = 0;
  void* data = load_picture_as_bmp(wide.c_str(), &size);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(size, 1082);
  EXPECT_EQ(word(Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size), 46), 3u);
  qe_free(data);

  // A PNG signature over junk does not convert.
  const std::string png = dir.file("bad.png");
  Bytes junk{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  junk.resize(300, 0x5A);
  ASSERT_TRUE(qe::test::write_file(png, junk));
  const std::u16string wide_png(png.begin(), png.end());
  EXPECT_EQ(load_picture_as_bmp(wide_png.c_str(), &size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(load_picture_as_bmp(u"/no/such/file.bmp", &size), nullptr);
  EXPECT_EQ(read_whole_file(u"/no/such/file.bmp", &size), nullptr);
}

}  // namespace
